/*
 * Expands one list of fields and wire masks into a name table, a copy out of the controller and a
 * copy back, so a slot number means the same field in all three. readBackStatus ties them
 * together: under one hold of cfgMutex it captures the host fields, runs the read-back over the
 * object, then restores them, which leaves the status fields as read. Values travel as int64_t so
 * that fields of different types share one array.
 */
#include "block/ConfigEcho.h"

#include "core/MsgLogger.h"
#include "RaftonCntrl.h"

#include <mutex>

namespace rafton {

// name, wire mask
// clang-format off
#define RAFTON_ECHO_FIELDS(X)                                                                                        \
    X(relays, 0x7F) X(soft_adc, 1) X(cnvst_pw, 0x1F) X(hvps_en, 1) X(hvps_pos, 1) X(hvps_neg, 1)                   \
    X(sync_lead_dtime, 0x3F) X(sync_edge_r_f, 1) X(sync_mode, 1) X(up_down_scan, 1) X(gain, 1) X(read_csr_md, 1)   \
    X(iv_steps, 0xFFF) X(iv_samples, 0xFFFFF) X(sync_smpl_num, 0xFFFFF) X(hvps_ctl0, 7) X(hvps_ctl1, 7)            \
    X(hvps_ctl2, 7) X(setup_zs_delay, 0xFFFFF) X(setup_fs_delay, 0xFFFFF) X(setup_ns_delay, 0xFFFFF)               \
    X(setup_iv_delay, 0xFF) X(sync_smpl_div, 0xFF) X(sync_smpl_mult, 0x1F) X(sync_f_smpl_d, 0xFFFFF)                \
    X(v_a_def, 0xFFF) X(v_a_inc, 0x1FFF) X(v_a_start, 0xFFF) X(v_b_def, 0xFFF) X(v_b_inc, 0x1FFF)                  \
    X(v_b_start, 0xFFF) X(v_c_def, 0xFFFF) X(v_c_inc, 0x1FFFF) X(v_c_start, 0xFFFF) X(iv_steps2, 0xFFF)            \
    X(iv_samples2, 0xFFFFF) X(v_a_inc2, 0x1FFF) X(v_b_inc2, 0x1FFF) X(sync_delay, 0xFFFFF)
// clang-format on

namespace {

struct FieldInfo {
    const char* name;
    int64_t mask;
};

#define RAFTON_ECHO_INFO(f, m) {#f, m},
const FieldInfo fieldInfo[] = {RAFTON_ECHO_FIELDS(RAFTON_ECHO_INFO)};
#undef RAFTON_ECHO_INFO

constexpr int fieldCount = sizeof fieldInfo / sizeof fieldInfo[0];

} // namespace

void ConfigEcho::capture(const RaftonCntrl& c)
{
    // A field added to the list without raising FIELDS stops the build here; otherwise the copies
    // would run past the end of values_.
    static_assert(fieldCount == FIELDS, "one slot per configuration field");
    int n = 0;
#define RAFTON_ECHO_GET(f, m) values_[n++] = static_cast<int64_t>(c.f);
    RAFTON_ECHO_FIELDS(RAFTON_ECHO_GET)
#undef RAFTON_ECHO_GET
    runEn_ = c.run_en.load();
}

int ConfigEcho::restore(RaftonCntrl& c) const
{
    int differed = 0;
    int n = 0;
// The comparison must come before the assignment that overwrites the echo. It looks at the masked
// bits alone: under 0x1FFF a host value of -1 and an echo of 8191 both reduce to 8191 and count as
// equal. The host value goes back unmasked.
#define RAFTON_ECHO_PUT(f, m)                                                                                          \
  {                                                                                                                    \
    const int64_t echoed = static_cast<int64_t>(c.f);                                                                  \
    if ((echoed & fieldInfo[n].mask) != (values_[n] & fieldInfo[n].mask)) {                                            \
      RAFTON_LOG(LOG_ERROR, "Unit echoed %s = %lld, host copy %lld kept\n", fieldInfo[n].name,                         \
                 static_cast<long long>(echoed), static_cast<long long>(values_[n]));                                  \
      ++differed;                                                                                                      \
    }                                                                                                                  \
    c.f = static_cast<decltype(c.f)>(values_[n]);                                                                      \
    ++n;                                                                                                               \
  }
    RAFTON_ECHO_FIELDS(RAFTON_ECHO_PUT)
#undef RAFTON_ECHO_PUT
    c.run_en = runEn_;
    // run_en is put back without a comparison, so it is not part of this count.
    return differed;
}

bool readBackStatus(RaftonCntrl& c)
{
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    ConfigEcho echo;
    echo.capture(c);
    // The result is held until restore has run, so the host fields return after a failed read-back
    // too.
    const bool ok = c.readFpgaConfigParameters();
    echo.restore(c);
    return ok;
}

} // namespace rafton
