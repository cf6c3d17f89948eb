// Every module call that a connect from the window and a running scan make,
// failing in turn, through the real window: the window tells the user, stays
// usable, the next attempt succeeds, and the unit ends stopped with its
// supplies off.
#include "mainwin_fixture.h"

#include <QSpinBox>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <iterator>
#include <tuple>

namespace {

using usbsim::Op;

constexpr std::size_t OP_COUNT = std::size_t(Op::Count);
using Calls = std::array<unsigned, OP_COUNT>;

Calls callsNow()
{
    Calls calls{};
    for (std::size_t k = 0; k < OP_COUNT; ++k)
        calls[k] = usbsim::callCount(Op(k));
    return calls;
}

struct FaultCase {
    Op op;
    unsigned index; // 1 = the first call of op after the mark
};

// One case per call made between the two marks: every operation, every index.
std::vector<FaultCase> casesBetween(const Calls& before, const Calls& after)
{
    std::vector<FaultCase> cases;
    for (std::size_t k = 0; k < OP_COUNT; ++k)
        for (unsigned i = 1; i <= after[k] - before[k]; ++i)
            cases.push_back({Op(k), i});
    return cases;
}

// "WriteData 12, ReadData 5": the calls of each operation among the cases.
std::string summaryOf(const std::vector<FaultCase>& cases)
{
    std::string out;
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (k + 1 == cases.size() || cases[k + 1].op != cases[k].op)
            out += (out.empty() ? "" : ", ") + std::string(usbsim::opName(cases[k].op)) + " " +
                   std::to_string(cases[k].index);
    return out;
}

std::string nameOf(const FaultCase& c)
{
    return std::string(usbsim::opName(c.op)) + " call " + std::to_string(c.index);
}

std::string joined(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// A critical box of the window: what failed, then the controller's status.
bool isFailureText(const QString& text)
{
    return text.startsWith(QStringLiteral("Failed to ")) && text.contains(QStringLiteral("\nError Code: "));
}

// Firmware later than the first design drives the supplies: the connect
// switches them on, so "off after the disconnect" means something.
constexpr uint16_t SUPPLY_FIRMWARE = 0xACDD;

bool suppliesOn(const usbsim::UnitBlock& b)
{
    return b.hvpsEn || b.hvpsPos || b.hvpsNeg || b.hvpsCtl[0] != 0 || b.hvpsCtl[1] != 0 || b.hvpsCtl[2] != 0;
}

} // namespace

class MainWinFaultSweepTest : public MainWinTest {
protected:
    void freshUnit()
    {
        MainWinTest::SetUp();
        usbsim::setFirmwareId(SUPPLY_FIRMWARE);
    }
    void SetUp() override { freshUnit(); }
    void endCase()
    {
        window.reset();
        catcher.reset();
        usbsim::clearFaults();
        // Closing the window disconnected: the unit is idle, unpowered and closed.
        EXPECT_FALSE(usbsim::sweeping());
        EXPECT_FALSE(usbsim::currentBlock().run);
        EXPECT_FALSE(suppliesOn(usbsim::currentBlock()));
        EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
    }

    // The event loop still turns: a queued call runs.
    bool eventLoopAlive()
    {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&ran] { ran = true; });
        return spinUntil([&ran] { return ran; }, 10000);
    }

    void expectDisconnectedWindow()
    {
        EXPECT_FALSE(cntrl().connected);
        EXPECT_FALSE(ui().connectButton->isChecked());
        EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Connect VCU"));
        EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("Not connected"));
        EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_FALSE(ui().runScanButton->isEnabled());
        EXPECT_FALSE(ui().actionScan->isEnabled());
    }
    void expectConnectedWindow()
    {
        EXPECT_TRUE(cntrl().connected);
        EXPECT_TRUE(ui().connectButton->isChecked());
        EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Disconnect VCU"));
        EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("<font color=\"#060\">Connected"));
        EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_TRUE(ui().runScanButton->isEnabled());
        EXPECT_TRUE(ui().actionScan->isEnabled());
    }
    void expectUnitIdleAndUnpowered()
    {
        EXPECT_FALSE(usbsim::sweeping());
        EXPECT_FALSE(usbsim::currentBlock().run);
        EXPECT_FALSE(suppliesOn(usbsim::currentBlock()));
        EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
    }
    void expectIdleScanControls()
    {
        EXPECT_FALSE(scanning());
        EXPECT_FALSE(thread().isRunning());
        EXPECT_FALSE(ui().runScanButton->isChecked());
        EXPECT_TRUE(ui().runScanButton->isEnabled());
        // A refused start keeps the text the button had before it.
        EXPECT_NE(ui().runScanButton->text(), QStringLiteral("Stop Scan"));
        EXPECT_NE(ui().actionScan->text(), QStringLiteral("Stop Scan"));
        for (QWidget* mirror : std::initializer_list<QWidget*>{ui().vaStartSpin_2, ui().vbStartSpin_2,
                                                               ui().vcStartSpin_2, ui().vaStepSpin_2, ui().vaEndSpin_2})
            EXPECT_TRUE(mirror->isEnabled()) << mirror->objectName().toStdString();
    }

    // Runs a counted scan of `count` acquisitions from the Run button to its
    // end. `atFirstRead` runs on the acquisition thread as the first read
    // ends, before the window can start the next one: a thread still inside
    // its finish step is started again only once that step is over.
    void runCountedScan(int count, const std::function<void()>& atFirstRead = {})
    {
        std::atomic<bool> first{true};
        QMetaObject::Connection hook;
        if (atFirstRead)
            hook = QObject::connect(
                &thread(), &QThread::finished, &thread(),
                [&] {
                    if (first.exchange(false))
                        atFirstRead();
                },
                Qt::DirectConnection);
        ui().runScanSpin->setValue(count);
        ui().runScanButton->click();
        EXPECT_TRUE(spinUntil([&] { return !scanning() && !thread().isRunning(); }));
        QApplication::processEvents();
        QObject::disconnect(hook);
    }

    // The block with the run flag that the start of a one-acquisition scan
    // sends: every setting the unit sweeps with.
    usbsim::Packet runBlockOfNextScan()
    {
        const std::size_t mark = usbsim::packetsWritten().size();
        runCountedScan(1);
        const std::vector<usbsim::Packet> blocks = usbsim::packetsWritten();
        for (std::size_t k = mark; k < blocks.size(); ++k)
            if (usbsim::decodeBlock(blocks[k]).run)
                return blocks[k];
        ADD_FAILURE() << "the scan was not started";
        return {};
    }
};

// The operations by what they reach: the module and the unit's memory, or
// the FPGA's configuration block. Each family is its own test, so that each
// stays short under the sanitizers.
struct OpFamily {
    const char* name;
    std::vector<Op> ops;
};

const OpFamily OP_FAMILIES[] = {
    {"ModuleAndMemory",
     {Op::FindModules, Op::Open, Op::Close, Op::GetDllVersion, Op::GetDriverVersion, Op::GetStringDescriptor,
      Op::ReadSetting, Op::WriteSetting, Op::StartFpgaConfiguration, Op::WriteFpgaData, Op::IsFpgaConfigured,
      Op::WriteI2C, Op::ReadI2C, Op::WriteRS232, Op::ReadRS232, Op::FlushRS232, Op::GetNumRS232,
      Op::SetRS232BaudRate}},
    {"BlockWrites", {Op::WriteData}},
    {"BlockReads", {Op::ReadData}},
};

void PrintTo(const OpFamily& family, std::ostream* os)
{
    *os << family.name;
}

bool inFamily(const OpFamily& family, Op op)
{
    return std::find(family.ops.begin(), family.ops.end(), op) != family.ops.end();
}

class MainWinConnectFaultTest : public MainWinFaultSweepTest, public ::testing::WithParamInterface<OpFamily> {};

// (a) The connect button pressed while one call of the connect fails.
TEST_P(MainWinConnectFaultTest, EveryCallOfAConnectFailingInTurn)
{
    static_assert(std::size(OP_FAMILIES) == 3, "every family is instantiated below");
    for (std::size_t k = 0; k < OP_COUNT; ++k)
        EXPECT_EQ(std::count_if(std::begin(OP_FAMILIES), std::end(OP_FAMILIES),
                                [k](const OpFamily& f) { return inFamily(f, Op(k)); }),
                  1)
            << usbsim::opName(Op(k)) << " belongs to exactly one family";

    // The clean connect: which calls it makes, the block it leaves and the
    // block a scan then starts with.
    build();
    usbsim::recordJournal(true);
    const Calls before = callsNow();
    ui().connectButton->click();
    const Calls after = callsNow();
    ASSERT_TRUE(cntrl().connected);
    ASSERT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
    ASSERT_TRUE(suppliesOn(usbsim::currentBlock()));
    ASSERT_FALSE(usbsim::packetsWritten().empty());
    const usbsim::Packet cleanBlock = usbsim::packetsWritten().back();
    const usbsim::Packet cleanRunBlock = runBlockOfNextScan();
    ASSERT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
    endCase();

    std::vector<FaultCase> cases = casesBetween(before, after);
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const FaultCase& c) { return !inFamily(GetParam(), c.op); }),
                cases.end());
    ASSERT_FALSE(cases.empty());
    std::cout << "connect, " << GetParam().name << ": " << cases.size() << " calls, each failing in turn ("
              << summaryOf(cases) << ")\n";

    for (const FaultCase& c : cases) {
        SCOPED_TRACE(nameOf(c));
        freshUnit();
        build();
        usbsim::recordJournal(true);
        const unsigned mark = usbsim::callCount(c.op);
        usbsim::failOnCall(c.op, c.index);
        ui().connectButton->click();
        EXPECT_GE(usbsim::callCount(c.op) - mark, c.index) << "the failing call was never made";
        usbsim::clearFaults();
        ASSERT_TRUE(eventLoopAlive());

        const QStringList texts = catcher->texts();
        if (!cntrl().connected) {
            // Refused: told once, shown disconnected, the unit closed and
            // left without supplies or a run.
            ASSERT_EQ(texts.size(), 1) << joined(texts);
            EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Failed to connect to Rafton\nError Code: "))) << joined(texts);
            expectDisconnectedWindow();
            expectUnitIdleAndUnpowered();
        } else {
            // Connected: either a setting was refused and the user was told,
            // or the failed call was one the connect does without, and the
            // unit sweeps with exactly the settings of a clean connect.
            expectConnectedWindow();
            EXPECT_FALSE(usbsim::sweeping());
            for (const QString& text : texts)
                EXPECT_TRUE(isFailureText(text)) << text.toStdString();
            if (texts.isEmpty()) {
                EXPECT_TRUE(suppliesOn(usbsim::currentBlock()));
                EXPECT_TRUE(runBlockOfNextScan() == cleanRunBlock) << "a refused call passed unnoticed";
                EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
            }
            // Off again, as the second attempt starts from a disconnected window.
            catcher->clear();
            ui().connectButton->click();
            EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
            expectDisconnectedWindow();
            expectUnitIdleAndUnpowered();
        }

        // The second attempt, without the fault, connects cleanly.
        catcher->clear();
        ui().connectButton->click();
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        expectConnectedWindow();
        EXPECT_TRUE(suppliesOn(usbsim::currentBlock()));
        EXPECT_TRUE(usbsim::packetsWritten().back() == cleanBlock);

        // And the disconnect leaves the unit idle and unpowered.
        ui().connectButton->click();
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        expectDisconnectedWindow();
        expectUnitIdleAndUnpowered();
        endCase();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, MainWinConnectFaultTest, ::testing::ValuesIn(OP_FAMILIES),
                         [](const ::testing::TestParamInfo<OpFamily>& info) { return info.param.name; });

// Where the faults of a scan fall: on the calls from the Run button to the
// end of the first read, or on those after it (the later reads and the stop
// at the end of the count).
enum class ScanPhase { Start, Running };

void PrintTo(ScanPhase phase, std::ostream* os)
{
    *os << (phase == ScanPhase::Start ? "start" : "running");
}

class MainWinScanFaultTest : public MainWinFaultSweepTest,
                             public ::testing::WithParamInterface<std::tuple<ScanPhase, int>> {
protected:
    static constexpr int ACQUISITIONS = 4; // the first, then the reads the running faults fall on

    struct ScanKind {
        const char* name;
        std::function<void(MainWinScanFaultTest&)> setUp;
    };
    static const ScanKind& kind(int k)
    {
        static const ScanKind kinds[] = {
            {"TimeAveraged", [](MainWinScanFaultTest&) {}},
            {"FourSweepsPerRead",
             [](MainWinScanFaultTest& t) {
                 t.ui().traceAvgBox->setCurrentIndex(t.ui().traceAvgBox->findText(QStringLiteral("4")));
             }},
            {"TimeResolved", [](MainWinScanFaultTest& t) { t.ui().syncScanEnButton->setChecked(true); }},
        };
        return kinds[k];
    }

public:
    static constexpr int KINDS = 3;
    static std::string testName(const ::testing::TestParamInfo<ParamType>& info)
    {
        return std::string(std::get<0>(info.param) == ScanPhase::Start ? "Start" : "Running") +
               kind(std::get<1>(info.param)).name;
    }

protected:
    void connectFor(const ScanKind& kind)
    {
        freshUnit();
        buildConnected();
        kind.setUp(*this);
        ASSERT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
    }

    // A counted run with `c` armed at the start of `phase`; returns whether
    // the failing call was made.
    bool runWithFault(ScanPhase phase, const FaultCase* c)
    {
        unsigned armedAt = 0;
        const auto arm = [&] {
            if (!c)
                return;
            armedAt = usbsim::callCount(c->op);
            usbsim::failOnCall(c->op, c->index);
        };
        if (phase == ScanPhase::Start) {
            arm();
            runCountedScan(ACQUISITIONS);
        } else {
            runCountedScan(ACQUISITIONS, arm);
        }
        const bool made = !c || usbsim::callCount(c->op) - armedAt >= c->index;
        usbsim::clearFaults();
        return made;
    }

    static bool isStopBlock(const usbsim::JournalEntry& e)
    {
        if (e.op != Op::WriteData || e.data.size() != sizeof(usbsim::Packet))
            return false;
        usbsim::Packet p;
        std::copy(e.data.begin(), e.data.end(), p.begin());
        return !usbsim::decodeBlock(p).run;
    }

    // The calls a clean run makes in `phase`, from the unit's journal: up to
    // the end of the first read, or from there to the block that ends the
    // count. Once the scan is idle the status bar reads a synchronised
    // unit's block back on a timer of its own: not part of the run.
    std::vector<FaultCase> cleanCases(const ScanKind& kind, ScanPhase phase)
    {
        connectFor(kind);
        usbsim::recordJournal(true);
        std::size_t firstRead = 0;
        runCountedScan(ACQUISITIONS, [&] { firstRead = usbsim::journal().size(); });
        const std::vector<usbsim::JournalEntry> journal = usbsim::journal();
        EXPECT_EQ(acquisitions(), unsigned(ACQUISITIONS));
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        EXPECT_FALSE(usbsim::sweeping());
        endCase();

        std::size_t from = 0, to = firstRead;
        if (phase == ScanPhase::Running) {
            from = firstRead;
            to = from;
            while (to < journal.size() && !isStopBlock(journal[to]))
                ++to;
            EXPECT_LT(to, journal.size()) << "the count ended without a stop";
            to = std::min(to + 1, journal.size());
        }
        Calls counts{};
        for (std::size_t k = from; k < to; ++k)
            ++counts[std::size_t(journal[k].op)];
        return casesBetween(Calls{}, counts);
    }

    void faultedRun(const ScanKind& kind, ScanPhase phase, const FaultCase& c)
    {
        connectFor(kind);
        EXPECT_TRUE(runWithFault(phase, &c)) << "the failing call was never made";
        ASSERT_TRUE(eventLoopAlive());

        // Either the call was retried and the run completed as a clean one,
        // or the user was told and the scan stopped.
        const QStringList texts = catcher->texts();
        for (const QString& text : texts)
            EXPECT_TRUE(isFailureText(text)) << text.toStdString();
        if (texts.isEmpty()) {
            EXPECT_EQ(acquisitions(), unsigned(ACQUISITIONS));
        } else {
            EXPECT_LT(acquisitions(), unsigned(ACQUISITIONS) + 1);
        }
        expectIdleScanControls();
        EXPECT_TRUE(cntrl().connected);
        // The unit sweeps on only when the user was told its stop failed.
        if (usbsim::sweeping()) {
            EXPECT_TRUE(texts.contains(QStringLiteral("Failed to stop scan\nError Code: 0"))) << joined(texts);
        }
        for (const MessageCatcher::Seen& seen : catcher->seen)
            EXPECT_FALSE(seen.windowScanning) << seen.text.toStdString();

        // An idle-voltage change writes a block while no scan runs: the unit
        // takes it and does not sweep.
        catcher->clear();
        ui().vaDefSpin->setValue(ui().vaDefSpin->value() == 10.0 ? 20.0 : 10.0);
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        EXPECT_FALSE(usbsim::sweeping()) << "the unit sweeps behind an idle window";
        EXPECT_FALSE(usbsim::currentBlock().run);

        // Start again without the fault: a clean run.
        const unsigned before = acquisitions();
        runWithFault(phase, nullptr);
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        EXPECT_EQ(acquisitions(), before + ACQUISITIONS);
        expectIdleScanControls();
        EXPECT_FALSE(usbsim::sweeping());

        ui().connectButton->click();
        EXPECT_TRUE(catcher->seen.empty()) << joined(catcher->texts());
        expectDisconnectedWindow();
        expectUnitIdleAndUnpowered();
        endCase();
    }
};

// (b) A counted scan from the window with one call failing, for each kind of
// read: in the running scan, any call of the reads after the first or of the
// stop at the end of the count; at the start, any call from the Run button
// to the end of the first read.
TEST_P(MainWinScanFaultTest, EveryCallFailingInTurn)
{
    const ScanPhase phase = std::get<0>(GetParam());
    const ScanKind& k = kind(std::get<1>(GetParam()));
    const std::vector<FaultCase> cases = cleanCases(k, phase);
    if (HasFatalFailure())
        return;
    // A read of a short sweep may take its words from the buffer an earlier
    // read filled, so there may be fewer module reads than reads; the start
    // writes at least its idle voltages and its run.
    ASSERT_GE(cases.size(), 2u);
    std::cout << (phase == ScanPhase::Start ? "scan start, " : "running scan, ") << k.name << ": " << cases.size()
              << " calls, each failing in turn (" << summaryOf(cases) << ")\n";
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(nameOf(c));
        faultedRun(k, phase, c);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, MainWinScanFaultTest,
                         ::testing::Combine(::testing::Values(ScanPhase::Running, ScanPhase::Start),
                                            ::testing::Range(0, MainWinScanFaultTest::KINDS)),
                         MainWinScanFaultTest::testName);
