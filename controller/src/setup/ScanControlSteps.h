// The steps the scan and set-up members share: stopping and restarting a
// scan around a changed setting, the wait for the TTL lock, and the
// channel-c code exchange of the first hardware variant.
//
// Thread contract of the fields involved (the acquisition thread's readers
// rely on it):
// - cfgMutex (recursive) is held by every member that changes host fields of
//   the block, for its whole run, and by every pack, block write and
//   read-back. A reader takes it only for its own block writes (recovery)
//   and to set readInProgress, never around its bulk reads.
// - run_en is atomic. stopScan clears it before it takes cfgMutex, so a
//   reader polling it ends at its next batch of words.
// - stopRequested is raised by stopScan before its write and cleared only by
//   startScan. While it is up, no member and no reader's recovery sets
//   run_en again; once stopScan has returned the unit gets no block with
//   run_en set until the next startScan.
// - readInProgress is set by a reading call, under cfgMutex, before its first
//   bulk read and cleared when it returns; getScanResources then hands out
//   the stored estimate and never reads the block back. disconnect and the
//   destructor stop a running read and wait for it to return before the
//   module closes or a buffer is freed (stream/FifoStream.h).
// - stopsWaiting counts stopScan calls between raising the stop and
//   returning; the lock wait, which runs under cfgMutex, ends while one
//   waits.
// - vTable (iv_steps used entries), avgSweeps, trmAvg and trmAvgGroup are
//   written only by set-up members and startScan, which run while no read
//   runs; a reader takes them at its start. The one exception: the unit
//   conversion at the end of a read rebuilds a missing or short vTable on
//   the acquisition thread, under cfgMutex; no member the GUI thread may
//   call during a read touches vTable.
// - scanSamplesAcquired, scanSamplesTotal and scanStartTime are atomic; the
//   estimate's doubles and memory size are stored together under statsMutex.
#ifndef RAFTON_SCANSTEPS_H
#define RAFTON_SCANSTEPS_H

class RaftonCntrl;

namespace rafton {

// Poll interval of the lock wait, so a missing lock does not hammer the bus.
constexpr unsigned LOCK_POLL_MS = 20;
// The lock wait ends once more than this many whole seconds have passed.
constexpr long LOCK_WAIT_SECONDS = 4;

// Clears run_en and writes the block; logs failText on failure.
bool stopForSetup(RaftonCntrl& c, bool clearFifo, const char* failText);
// Sets run_en and writes the block, unless a stop was requested meanwhile
// (the scan then stays stopped and this is no failure); logs failText on a
// failed write, leaving run_en set in the host copy.
bool restartAfterSetup(RaftonCntrl& c, bool clearFifo, const char* failText);

enum class LockWait { Locked, NotLocked, ReadFailed, StopRequested };
// Reads the block back until the FPGA reports the lock or the time is up
// (up to 5 s). A stopScan waiting for cfgMutex ends the wait early, so a
// caller holding the lock never keeps a stop waiting for seconds; with
// endOnStop any raised stop request does (one that has returned included).
LockWait waitForSyncLock(RaftonCntrl& c, bool endOnStop);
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
