#pragma once

#include <QThread>

class RaftonCntrl;

// One acquisition's result as the controller returned it. `data` is the
// controller's AcquisitionBuffer: for each of xLength frames, yLength volts
// then yLength amperes; it stays valid until the controller's next read,
// connect, disconnect or destruction.
struct ScanResult {
    double* data = nullptr;
    unsigned xLength = 0;   // time frames (1 for a time-averaged scan)
    unsigned yLength = 0;   // sweep points per frame
    double timeRes = 0.0;   // frame step, us
    unsigned acqStart = 0;  // start of frame 0, us
    unsigned timeOfScan = 0;
    int result = 0;         // 1 success, otherwise the controller's code
    quint64 generation = 0; // the read this result belongs to
};

// The acquisition thread: each start makes exactly one blocking
// getDataFromOneScan call on the controller and ends. The end of the thread
// is the hand-over point; the GUI thread touches the result only after it.
//
// Every start gets a new generation number. A read interrupted by a stop
// still ends with a queued finished(); by the time that signal is delivered
// the window may already have started the next read. takeResult therefore
// hands a result over only when no read runs, the finished read is the one
// the caller is waiting for, and it has not been handed over before.
//
// Lifetime: the owner keeps the controller alive for as long as this object
// (declare the thread after the controller, so it is destroyed first).
class TransactionThread : public QThread {
    Q_OBJECT
public:
    explicit TransactionThread(RaftonCntrl& cntrl);
    // Waits for a read in progress to end; the controller ends it at its
    // next stop or at the end of the scan.
    ~TransactionThread() override;

    // GUI thread. Starts one read at the priority of the calling thread when
    // none runs and returns its generation (never 0); returns 0 and starts
    // nothing while a read runs.
    quint64 startIfIdle();
    // Generation of the last read started (0 before the first).
    quint64 generation() const { return started; }

    // GUI thread. Copies the finished read's result out and marks it handed
    // over. False, with out untouched, while a read runs, when the last read
    // started is not `expected` (a late finished() of an interrupted read)
    // or when that result has already been handed over.
    bool takeResult(quint64 expected, ScanResult& out);

    // The last read's values, as the window's scan loop reads them; valid
    // only while no read runs.
    void getResult(double*& data, unsigned& xLength, unsigned& yLength, double& timeRes, unsigned& acqStart,
                   unsigned& timeOfScan, int& result) const;

protected:
    void run() override;

private:
    RaftonCntrl& cntrl;
    // Written by run on the acquisition thread; read on the GUI thread only
    // after the thread has ended (QThread's own lock orders the two).
    ScanResult last;
    // GUI thread only.
    quint64 started = 0;
    bool handedOver = true;
};
