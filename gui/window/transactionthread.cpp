#include "transactionthread.h"

#include "RaftonCntrl.h"

TransactionThread::TransactionThread(RaftonCntrl& cntrl) : QThread(nullptr), cntrl(cntrl) {}

TransactionThread::~TransactionThread()
{
    // A QThread destroyed while running ends the process.
    wait();
}

quint64 TransactionThread::startIfIdle()
{
    if (isRunning())
        return 0;
    // A finished thread may still be inside its finish step when its queued
    // finished() is handled; start() waits for that step itself.
    ++started;
    handedOver = false;
    last.generation = started;
    start(QThread::InheritPriority);
    return started;
}

bool TransactionThread::takeResult(quint64 expected, ScanResult& out)
{
    if (isRunning() || expected == 0 || expected != started || handedOver)
        return false;
    handedOver = true;
    out = last;
    return true;
}

void TransactionThread::getResult(double*& data, unsigned& xLength, unsigned& yLength, double& timeRes,
                                  unsigned& acqStart, unsigned& timeOfScan, int& result) const
{
    data = last.data;
    xLength = last.xLength;
    yLength = last.yLength;
    timeRes = last.timeRes;
    acqStart = last.acqStart;
    timeOfScan = last.timeOfScan;
    result = last.result;
}

void TransactionThread::run()
{
    last.result = cntrl.getDataFromOneScan(last.data, last.xLength, last.yLength, last.timeRes, last.acqStart,
                                           last.timeOfScan, true);
}
