// A read-back returns the unit's echo of the whole block. While the readers
// recover, only the status is news to them: the echo of the configuration
// must not replace the host copy (a corrupted echo of the multiplier or of
// the steps would reshape the next sweep), so the host fields are kept and
// every difference is logged.
#ifndef RAFTON_CONFIGECHO_H
#define RAFTON_CONFIGECHO_H

#include <cstdint>

class RaftonCntrl;

namespace rafton {

class ConfigEcho {
public:
    // Notes the host copy of every configuration field.
    void capture(const RaftonCntrl& c);
    // Puts the noted fields back after a read-back, logging each one whose
    // echo differed within its wire width. Returns the number that differed.
    int restore(RaftonCntrl& c) const;

private:
    // Every host field of the block but run_en (kept apart, atomic), dac_val
    // (never sent) and the read-only status fields.
    static constexpr int FIELDS = 39;
    int64_t values_[FIELDS] = {};
    bool runEn_ = false;
};

// A read-back under cfgMutex that takes only the status fields as new.
bool readBackStatus(RaftonCntrl& c);

} // namespace rafton

#endif
