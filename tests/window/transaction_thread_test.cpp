// The acquisition thread against the simulated unit at instant pacing: one
// start makes one read, each result is handed over once with its generation,
// and the late finish of an interrupted read is never taken for the next.
//
// A read is held at its start, deterministically, by holding the
// controller's configuration lock: getDataFromOneScan takes it before it
// looks at the run flag.
#include "transactionthread.h"

#include "RaftonCntrl.h"
#include "usbmodule_control.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readAll(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// What the window's finished() slot does, reduced to the hand-over: drop
// the signal while no scan runs, else take the result of the read it waits
// for.
struct Loop {
    explicit Loop(TransactionThread& thread) : thread(thread)
    {
        QObject::connect(&thread, &QThread::finished, &context, [this] {
            ++finishedSignals;
            if (!scanning)
                return;
            ScanResult r;
            if (this->thread.takeResult(expected, r)) {
                EXPECT_EQ(r.generation, expected);
                handed.push_back(r);
            }
        });
    }
    void deliver() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    TransactionThread& thread;
    QObject context;
    bool scanning = true;
    quint64 expected = 0;
    int finishedSignals = 0;
    std::vector<ScanResult> handed;
};

class TransactionThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        c = std::make_unique<RaftonCntrl>();
        char names[128] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, names));
        // A calibrated first-variant unit, without the connect sequence's
        // settling waits.
        const double dac[4][2] = {{2048.0, 10.0}, {2000.5, 20.0}, {32768.0, 100.0}, {32000.0, 90.0}};
        const double range[3][2] = {{-150.0, 150.0}, {-80.0, 80.0}, {-300.0, 300.0}};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k)
                c->cal_dac[i][k] = dac[i][k];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 2; ++k)
                c->vRange[i][k] = range[i][k];
        c->setDefaultConfigParameters();
        ASSERT_TRUE(c->writeFpgaConfigParameters(true, true));
        c->connected = true;
        double start[3] = {0.0, 0.0, 0.0}, end[3] = {100.0, 0.0, 0.0};
        int lead = 0;
        double step = 2.0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        ASSERT_GT(c->iv_steps, 1u);
        thread = std::make_unique<TransactionThread>(*c);
        logMark = readAll(c->getLogFileName()).size();
    }
    void TearDown() override
    {
        if (c)
            c->stopScan();
        thread.reset(); // before the controller it reads from
        c.reset();
    }
    std::string logSinceMark() const { return readAll(c->getLogFileName()).substr(logMark); }
    void expectWholeScan(const ScanResult& r) const
    {
        EXPECT_EQ(r.result, 1);
        EXPECT_NE(r.data, nullptr);
        EXPECT_EQ(r.xLength, 1u);
        EXPECT_EQ(r.yLength, c->iv_steps);
    }

    std::unique_ptr<RaftonCntrl> c;
    std::unique_ptr<TransactionThread> thread;
    size_t logMark = 0;
};

} // namespace

TEST_F(TransactionThreadTest, EachStartMakesExactlyOneRead)
{
    // Without a running scan every read is refused at once with one log line,
    // so the lines count the reads.
    Loop loop(*thread);
    for (quint64 n = 1; n <= 5; ++n) {
        const quint64 generation = thread->startIfIdle();
        EXPECT_EQ(generation, n);
        EXPECT_EQ(thread->generation(), n);
        loop.expected = generation;
        thread->wait();
        loop.deliver();
        ASSERT_EQ(loop.handed.size(), n);
        EXPECT_EQ(loop.handed.back().generation, n);
        EXPECT_EQ(loop.handed.back().result, 0);
    }
    EXPECT_EQ(loop.finishedSignals, 5);
    EXPECT_EQ(occurrences(logSinceMark(), "Cannot read data from Rafton becouse scan doesn't run"), 5u);
}

TEST_F(TransactionThreadTest, ReadsOfARunningScanHandedOverOnceWithTheirGeneration)
{
    ASSERT_EQ(c->startScan(), 1);
    Loop loop(*thread);
    for (int n = 0; n < 3; ++n) {
        loop.expected = thread->startIfIdle();
        ASSERT_NE(loop.expected, 0u);
        thread->wait();
        loop.deliver();
        ASSERT_EQ(loop.handed.size(), size_t(n + 1));
        const ScanResult& r = loop.handed.back();
        EXPECT_EQ(r.generation, loop.expected);
        expectWholeScan(r);

        // The same result as the scan loop's reader sees it, and never twice.
        double* data = nullptr;
        unsigned x = 0, y = 0, acqStart = 7, timeOfScan = 0;
        double timeRes = -1.0;
        int result = 0;
        thread->getResult(data, x, y, timeRes, acqStart, timeOfScan, result);
        EXPECT_EQ(data, r.data);
        EXPECT_EQ(x, r.xLength);
        EXPECT_EQ(y, r.yLength);
        EXPECT_EQ(timeRes, 0.0);
        EXPECT_EQ(acqStart, 0u);
        EXPECT_EQ(timeOfScan, r.timeOfScan);
        EXPECT_EQ(result, 1);
        ScanResult again;
        EXPECT_FALSE(thread->takeResult(loop.expected, again));
    }
    EXPECT_EQ(loop.finishedSignals, 3);
}

TEST_F(TransactionThreadTest, NothingIsStartedOrTakenWhileAReadRuns)
{
    ASSERT_EQ(c->startScan(), 1);
    quint64 generation = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(c->cfgMutex);
        generation = thread->startIfIdle();
        ASSERT_NE(generation, 0u);
        EXPECT_TRUE(thread->isRunning());
        EXPECT_EQ(thread->startIfIdle(), 0u);
        EXPECT_EQ(thread->generation(), generation);
        ScanResult r;
        EXPECT_FALSE(thread->takeResult(generation, r));
    }
    thread->wait();
    ScanResult r;
    ASSERT_TRUE(thread->takeResult(generation, r));
    expectWholeScan(r);
    // Generation 0 never names a read.
    EXPECT_FALSE(thread->takeResult(0, r));
}

TEST_F(TransactionThreadTest, LateFinishOfAnInterruptedReadIsStale)
{
    Loop loop(*thread);
    ASSERT_EQ(c->startScan(), 1);
    quint64 interrupted = 0, next = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(c->cfgMutex);
        interrupted = thread->startIfIdle();
        loop.expected = interrupted;
        ASSERT_EQ(c->stopScan(), 1);
    }
    thread->wait();
    // Its finished() is still queued when the scan resumes with a new read.
    ASSERT_EQ(c->startScan(), 1);
    {
        std::lock_guard<std::recursive_mutex> hold(c->cfgMutex);
        next = thread->startIfIdle();
        ASSERT_GT(next, interrupted);
        loop.expected = next;
        loop.deliver();
        EXPECT_EQ(loop.finishedSignals, 1);
        EXPECT_TRUE(loop.handed.empty()) << "the new read is still running";
        ScanResult r;
        EXPECT_FALSE(thread->takeResult(interrupted, r));
    }
    thread->wait();
    // The new read has ended and waits to be taken: asking for the
    // interrupted one must not hand it over.
    ScanResult r;
    EXPECT_FALSE(thread->takeResult(interrupted, r));
    loop.deliver();
    EXPECT_EQ(loop.finishedSignals, 2);
    ASSERT_EQ(loop.handed.size(), 1u);
    EXPECT_EQ(loop.handed[0].generation, next);
    expectWholeScan(loop.handed[0]);
}

TEST_F(TransactionThreadTest, RapidStartStopCyclesHandEachReadOverAtMostOnce)
{
    // Three ways a read ends, in turn: stopped at once with its finish left
    // queued into the next read; read to its end and handed over, then
    // stopped; stopped with its finish delivered while no scan runs.
    Loop loop(*thread);
    std::set<quint64> completed;
    int starts = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(c->startScan(), 1) << cycle;
        loop.scanning = true;
        loop.expected = thread->startIfIdle();
        ASSERT_NE(loop.expected, 0u) << cycle;
        ++starts;
        switch (cycle % 3) {
        case 0:
            c->stopScan();
            thread->wait();
            break;
        case 1:
            thread->wait();
            loop.deliver();
            completed.insert(loop.expected);
            loop.scanning = false;
            c->stopScan();
            break;
        case 2:
            loop.scanning = false;
            c->stopScan();
            thread->wait();
            loop.deliver();
            break;
        }
    }
    thread->wait();
    loop.deliver();

    EXPECT_EQ(loop.finishedSignals, starts);
    std::set<quint64> handed;
    for (const ScanResult& r : loop.handed) {
        EXPECT_TRUE(handed.insert(r.generation).second) << "generation " << r.generation << " handed over twice";
        expectWholeScan(r);
    }
    EXPECT_EQ(handed, completed) << "exactly the reads that ran to their end while the scan ran";
}

TEST_F(TransactionThreadTest, DestroyingTheThreadWaitsForARunningRead)
{
    ASSERT_EQ(c->startScan(), 1);
    std::promise<void> locked;
    std::atomic<bool> release{false};
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(c->cfgMutex);
        locked.set_value();
        while (!release)
            std::this_thread::yield();
        // Give the destructor a moment to be waiting; if it is not yet, the
        // read simply ends before it and the check below still holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    locked.get_future().wait();
    ASSERT_NE(thread->startIfIdle(), 0u);
    release = true;
    thread.reset();
    holder.join();
    EXPECT_FALSE(c->readInProgress.load());
}
