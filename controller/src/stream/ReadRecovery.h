// The readers' answer to a failed sweep: stop the scan with a FIFO clear,
// wait, and run it again, so the unit starts a new sweep. A stop request
// seen at any step wins and the run flag stays down.
#ifndef RAFTON_READRECOVERY_H
#define RAFTON_READRECOVERY_H

class RaftonCntrl;

namespace rafton {

// Settling pause of a free-running scan between the stop and the restart.
constexpr unsigned RECOVERY_SETTLE_MS = 100;

enum class RecoveryWait {
    Settle, // RECOVERY_SETTLE_MS
    Lock    // the lock wait of a scan start, status read-backs only
};

// The reader's own result for each way the recovery can end.
struct RecoveryResults {
    int stopped;
    int stopFailed;
    int readBackFailed; // Lock only
    int noLock;         // Lock only
    int runFailed;
};

// 0 to read the sweep again, else the read's result.
int recoverRun(RaftonCntrl& c, RecoveryWait wait, const RecoveryResults& results);

} // namespace rafton

#endif
