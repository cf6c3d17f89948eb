// Result codes of the reading members, one set per reader. The numbers are
// the members' public results: the program and its files rely on them, so
// they never change.
#ifndef RAFTON_READRESULTS_H
#define RAFTON_READRESULTS_H

namespace rafton {

// readFpgaFifoData and readFpgaFifoData2.
struct TimeAveragedResult {
    static constexpr int SUCCESS = 1;
    static constexpr int NOT_STARTED = 0;  // no running time-averaged scan, or no memory
    static constexpr int READ_FAILED = -1; // the USB read failed
    static constexpr int UNIT_STOPPED = -2;
    static constexpr int SHORT_SWEEP = -3;  // ended with fewer than half of its data words
    static constexpr int BROKEN_SWEEP = -4; // ended early with at least half, or ran long
    static constexpr int STOPPED = -5;      // the run flag was cleared
    static constexpr int RECOVERY_STOP_FAILED = -6;
    static constexpr int RECOVERY_RUN_FAILED = -7;
};

// readFpgaFifoDataTRM.
struct TimeResolvedResult {
    static constexpr int SUCCESS = 1;
    static constexpr int NOT_STARTED = 0; // no running synchronised scan
    static constexpr int READ_FAILED = -1;
    static constexpr int UNIT_STOPPED = -2;
    static constexpr int NO_MEMORY = -3;
    static constexpr int NOT_RUNNING = -4;  // a sweep ended early and the unit no longer runs
    static constexpr int SHORT_SWEEP = -5;  // ended with fewer than half of its data words
    static constexpr int BROKEN_SWEEP = -6; // ended early with at least half, ran long, or has no time bin
    static constexpr int STOPPED = -7;
    static constexpr int PERIOD_CHANGED = -8;
    static constexpr int RECOVERY_STOP_FAILED = -9;
    static constexpr int RECOVERY_RUN_FAILED = -10; // the lock wait's read-back or the restart
    static constexpr int RECOVERY_NO_LOCK = -11;
};

} // namespace rafton

#endif
