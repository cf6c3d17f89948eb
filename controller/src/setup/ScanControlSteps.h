// The steps the scan and set-up members share: stopping and restarting a
// scan around a changed setting, the wait for the TTL lock, and the
// channel-c code exchange of the first hardware variant.
//
// The thread contract of the fields involved (cfgMutex, run_en,
// stopRequested, stopsWaiting, readInProgress, vTable, the counters) is
// docs/threading.md; the readers on the acquisition thread rely on it.
#ifndef RAFTON_SCANCONTROLSTEPS_H
#define RAFTON_SCANCONTROLSTEPS_H

class RaftonCntrl;

namespace rafton {

// Poll interval of the lock wait, so a missing lock does not hammer the bus.
constexpr unsigned LOCK_POLL_MS = 20;
// The lock wait ends once more than this many whole seconds have passed:
// up to 5 s in all, as the wall clock counts them.
constexpr long LOCK_WAIT_SECONDS = 4;

// Clears run_en and writes the block; logs failText on failure.
bool stopForSetup(RaftonCntrl& c, bool clearFifo, const char* failText);
// Sets run_en and writes the block, unless a stop was requested meanwhile
// (the scan then stays stopped and this is no failure); logs failText on a
// failed write, leaving run_en set in the host copy.
bool restartAfterSetup(RaftonCntrl& c, bool clearFifo, const char* failText);

enum class LockWait { Locked, NotLocked, ReadFailed, StopRequested };
// What each read-back of the lock wait takes from the unit: the whole block
// (a scan start, getSyncFreq) or only its status, the host copy of the
// configuration kept (a reader's recovery, see ConfigEcho.h).
enum class LockRead { WholeBlock, StatusOnly };
// Reads the block back every LOCK_POLL_MS until the FPGA reports the lock or
// LOCK_WAIT_SECONDS have passed. A stopScan waiting for cfgMutex ends the
// wait before the next read-back, so a caller holding the lock never keeps a
// stop waiting for seconds; with endOnStop any raised stop request does (one
// that has returned included).
LockWait waitForSyncLock(RaftonCntrl& c, LockRead read, bool endOnStop);
// Fills vTable with the set voltage of each of `steps` sweep steps from the
// lead channel's codes (channel c on the second variant, else a), growing it
// when it is short. False, with a log line, when it cannot be allocated.
bool buildVoltageTable(RaftonCntrl& c, unsigned steps);

// "Rafton is not synchronized" with the reasons the FPGA reports.
void logNotSynchronized(const RaftonCntrl& c);

// First hardware variant: puts the scan's channel-c code into v_c_def (start)
// or the idle code back (stop), once per real transition.
void exchangeForRun(RaftonCntrl& c);
void exchangeForIdle(RaftonCntrl& c);
// The fields that hold the idle and the scan code of channel c right now.
unsigned short& idleCodeC(RaftonCntrl& c);
unsigned short& scanCodeC(RaftonCntrl& c);

} // namespace rafton

#endif
