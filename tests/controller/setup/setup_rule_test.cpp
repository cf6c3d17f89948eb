// Every set-up member in every scan state, with the stop or the restart
// write failing: result, blocks written, run flag, waits and error text.
#include "ScanFixture.h"

#include <functional>

using namespace scantest;

namespace {

// Enumerator order matters: operator<< uses the value as an index into its list of state names, so
// a state added or moved here needs the same change there.
enum class State { NotConnected, Idle, Running };
// This only labels a row for the printed case and the coverage check. The write that really fails
// is picked by Row::failAt, so the two must be kept in step by hand.
enum class Failure { None, StopWrite, RestartWrite };

// One set-up call under test, with its name as the key that ties the rows to it. Two entries may
// drive the same setter with different arguments, as the two setDefVoltages entries do.
struct Member {
    const char* name;
    // Runs with the unit still connected, before mark() and before the failure is armed, so its
    // block writes count neither in the expected transfers nor towards failAt. A nullptr leaves
    // the std::function empty, meaning nothing to prepare.
    std::function<void(RaftonCntrl&)> prepare;  // before the state is entered
    // Returns double so that the 0 or 1 of the setters and the frequency of getSyncFreq fit the
    // same result column.
    std::function<double(RaftonCntrl&)> call;
    // Used by allRows() for the rows without a unit: 1 for the members that store their values, 0
    // for getSyncFreq, which then has no frequency to give.
    double notConnectedResult;
};

const Member& member(const std::string& name);

// The expected outcome of one member in one state with one failure. The rows are filled by
// position, so inserting or reordering a field shifts every literal in connectedRows() and the
// push_back in allRows().
struct Row {
    // Must match a Member::name character for character; otherwise member() throws when the row's
    // test runs.
    const char* member;
    State state;
    Failure failure;
    // Only writes count, not the other transfers: in "--q rd --!" the failing block is the third
    // entry, yet failAt is 2 because "rd" is not a write.
    unsigned failAt;  // which block write of the call fails, 0 none
    double result;
    // The transfers of the call in order, separated by spaces, with "!" after the one that failed.
    // An empty string means the call must not touch the unit.
    const char* transfers;
    // The host's run flag after the call, not proof of success: when the restart write fails, as
    // in "C- -R!", the result is 0 while the flag is expected to stay true.
    bool runAfter;
    // The waits asked of the test clock, in order. They show how far a member got:
    // setMeasuringRange expects 300 once its first write succeeded, and no wait when that write
    // failed.
    std::vector<unsigned> sleeps;
    // Compared whole, so the order of the lines and their closing newlines count. Empty means the
    // member must report nothing.
    std::vector<std::string> errors;
};

// GoogleTest picks this up to print the parameter of a failing case, so the message names member,
// state and failure instead of dumping the bytes of the row.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    // Indexed by State, so the order must be that of the enum.
    static const char* states[] = {"not connected", "idle", "running"};
    // Indexed by Failure, under the same condition.
    static const char* failures[] = {"no failure", "stop write fails", "restart write fails"};
    return os << r.member << " / " << states[static_cast<int>(r.state)] << " / "
              << failures[static_cast<int>(r.failure)];
}

// The list is a function-local static, so the references handed out by member() stay valid for the
// whole run.
const std::vector<Member>& members()
{
    // Each entry here needs three rows for every connected state in connectedRows(); the rows
    // without a unit are generated. SetupRuleTable fails if a combination is missing.
    static const std::vector<Member> all = {
        {"setScanVoltages(start,end,lead,step)", nullptr,
         [](RaftonCntrl& c) {
             // The arguments are named variables because the setter can write clamped values back
             // into them. Lead 0 sweeps the first channel from 0 to 10 in steps of 1.
             double start[3] = {0, 0, 0}, end[3] = {10, 5, 20}, step = 1;
             int lead = 0;
             return double(c.setScanVoltages(start, end, lead, step));
         },
         1},
        {"setScanVoltages(two segments)", nullptr,
         [](RaftonCntrl& c) { return double(c.setScanVoltages(0u, 0.0, 1.0, 10.0, 1.0, 0.0)); }, 1},
        {"setScanVoltages(a and b)", nullptr,
         [](RaftonCntrl& c) {
             // Seven doubles select the overload that sweeps a and b together. Unlike the other
             // two sweeps, its rows expect writes even when idle and a cleared run flag after
             // success.
             double as = 0, ad = 1, ae = 10, bs = 0, bd = 1, be = 5, vc = 0;
             return double(c.setScanVoltages(as, ad, ae, bs, bd, be, vc));
         },
         1},
        {"setDefVoltages", nullptr,
         [](RaftonCntrl& c) {
             // The third voltage is negative, and the rows expect a single write and no wait. This
             // is the plain counterpart of the polarity change below.
             double v[3] = {1, 2, -3};
             return double(c.setDefVoltages(v));
         },
         1},
        {"setDefVoltages(polarity change)",
         [](RaftonCntrl& c) {
             // Puts the third channel at -10 first, so that the +10 of the call is a real change
             // of sign.
             double v[3] = {0, 0, -10};
             c.setDefVoltages(v);
         },
         [](RaftonCntrl& c) {
             // Going from -10 to +10 is expected to take two writes with a wait of 1000, against
             // one write and no wait for a plain change.
             double v[3] = {0, 0, 10};
             return double(c.setDefVoltages(v));
         },
         1},
        {"setScanType(normal)", nullptr, [](RaftonCntrl& c) { return double(c.setScanType(false, false, true)); }, 1},
        {"setScanType(synchronized)", nullptr,
         [](RaftonCntrl& c) { return double(c.setScanType(false, true, true)); }, 1},
        {"setSyncScanParameters", nullptr,
         [](RaftonCntrl& c) {
             double timeRes = 1;
             unsigned start = 0, end = 0, delay = 0;
             return double(c.setSyncScanParameters(timeRes, start, end, delay, false));
         },
         1},
        {"getSyncFreq(true)", [](RaftonCntrl& c) { c.setScanType(false, true, true); },
         [](RaftonCntrl& c) { return c.getSyncFreq(true); }, 0},
        {"getSyncFreq(false)", [](RaftonCntrl& c) { c.setScanType(false, true, true); },
         [](RaftonCntrl& c) { return c.getSyncFreq(false); }, 0},
        {"setMeasuringRange", nullptr, [](RaftonCntrl& c) { return double(c.setMeasuringRange(2)); }, 1},
        {"setSettlingDelays", nullptr, [](RaftonCntrl& c) { return double(c.setSettlingDelays(10, 20, 30, 40)); },
         1},
        {"setAverageHW", nullptr, [](RaftonCntrl& c) { return double(c.setAverageHW(64, 0)); }, 1},
        {"store only (auto delays, average, delays())", nullptr,
         [](RaftonCntrl& c) {
             // Three members share one entry, and only the last result is returned. The first two
             // are covered by the expectation of no transfers, no errors and an unchanged run
             // flag.
             c.setAverage(4);
             c.setSettlingDelays();
             return double(c.setSettlingDelaysAuto(false));
         },
         1},
    };
    return all;
}

// Finds the entry for a row by a linear search over members().
const Member& member(const std::string& name)
{
    // The name is a std::string, so the comparison below is by content and does not depend on two
    // equal literals sharing an address.
    for (const auto& m : members())
        if (name == m.name)
            return m;
    // A misspelt name in a row ends here, which fails that row's test instead of silently skipping
    // it.
    throw std::runtime_error("no member " + name);
}

// These texts are shared by rows of several members and include the newline, because errors are
// compared exactly. Changing one changes the expectation for each member that uses it.
const std::string STOP_SCAN = "Failed to stop already running scan\n";
const std::string RERUN = "Failed to rerun scan\n";
const std::string TYPE = "Failed to update new scan type into Rafton\n";
// A failed read-back can be followed by a second line from the caller: setScanType(synchronized)
// expects this text and then "Failed to resynchronize".
const std::string READBACK = "Failed to read FPGA config parameters from Fpga\n";

using S = State;
using F = Failure;

// The connected rows, written out by hand. A member without a restart write
// in a state has the "restart" failure put on its last block write instead.
std::vector<Row> connectedRows()
{
    // Six rows per member: idle and running, each with the three failures. Where an idle member
    // writes once, both failures hit write 1 and expect the same outcome. Where it writes nothing,
    // the armed failure is never reached and the row expects success. In a running row such as "C-
    // -R", the first write stops the scan and the second restarts it, so failAt 1 and 2 tell the
    // two failures apart.
    return {
        {"setScanVoltages(start,end,lead,step)", S::Idle, F::None, 0, 1, "", false, {}, {}},
        {"setScanVoltages(start,end,lead,step)", S::Idle, F::StopWrite, 1, 1, "", false, {}, {}},
        {"setScanVoltages(start,end,lead,step)", S::Idle, F::RestartWrite, 1, 1, "", false, {}, {}},
        {"setScanVoltages(start,end,lead,step)", S::Running, F::None, 0, 1, "C- -R", true, {}, {}},
        {"setScanVoltages(start,end,lead,step)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {STOP_SCAN}},
        {"setScanVoltages(start,end,lead,step)", S::Running, F::RestartWrite, 2, 0, "C- -R!", true, {}, {RERUN}},

        {"setScanVoltages(two segments)", S::Idle, F::None, 0, 1, "", false, {}, {}},
        {"setScanVoltages(two segments)", S::Idle, F::StopWrite, 1, 1, "", false, {}, {}},
        {"setScanVoltages(two segments)", S::Idle, F::RestartWrite, 1, 1, "", false, {}, {}},
        {"setScanVoltages(two segments)", S::Running, F::None, 0, 1, "C- -R", true, {}, {}},
        {"setScanVoltages(two segments)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {STOP_SCAN}},
        {"setScanVoltages(two segments)", S::Running, F::RestartWrite, 2, 0, "C- -R!", true, {}, {RERUN}},

        {"setScanVoltages(a and b)", S::Idle, F::None, 0, 1, "--q rd --", false, {}, {}},
        {"setScanVoltages(a and b)", S::Idle, F::StopWrite, 1, 0, "--q!", false, {},
         {"Failed to read config data from FPGA\n"}},
        {"setScanVoltages(a and b)", S::Idle, F::RestartWrite, 2, 0, "--q rd --!", false, {},
         {"Failed to read config data from FPGA\n"}},
        {"setScanVoltages(a and b)", S::Running, F::None, 0, 1, "C- --q rd --", false, {}, {}},
        {"setScanVoltages(a and b)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {STOP_SCAN}},
        {"setScanVoltages(a and b)", S::Running, F::RestartWrite, 3, 0, "C- --q rd --!", false, {},
         {"Failed to read config data from FPGA\n"}},

        {"setDefVoltages", S::Idle, F::None, 0, 1, "--", false, {}, {}},
        {"setDefVoltages", S::Idle, F::StopWrite, 1, 0, "--!", false, {}, {"Failed to update default voltages\n"}},
        {"setDefVoltages", S::Idle, F::RestartWrite, 1, 0, "--!", false, {}, {"Failed to update default voltages\n"}},
        {"setDefVoltages", S::Running, F::None, 0, 1, "-R", true, {}, {}},
        {"setDefVoltages", S::Running, F::StopWrite, 1, 0, "-R!", true, {}, {"Failed to update default voltages\n"}},
        {"setDefVoltages", S::Running, F::RestartWrite, 1, 0, "-R!", true, {},
         {"Failed to update default voltages\n"}},

        {"setDefVoltages(polarity change)", S::Idle, F::None, 0, 1, "-- --", false, {1000}, {}},
        {"setDefVoltages(polarity change)", S::Idle, F::StopWrite, 1, 0, "--!", false, {},
         {"Failed to stop scan and turn off HVPS\n"}},
        {"setDefVoltages(polarity change)", S::Idle, F::RestartWrite, 2, 0, "-- --!", false, {1000},
         {"Failed to update default voltages\n"}},
        {"setDefVoltages(polarity change)", S::Running, F::None, 0, 1, "-R -R", true, {1000}, {}},
        {"setDefVoltages(polarity change)", S::Running, F::StopWrite, 1, 0, "-R!", true, {},
         {"Failed to stop scan and turn off HVPS\n"}},
        {"setDefVoltages(polarity change)", S::Running, F::RestartWrite, 2, 0, "-R -R!", true, {1000},
         {"Failed to update default voltages\n"}},

        {"setScanType(normal)", S::Idle, F::None, 0, 1, "C-", false, {}, {}},
        {"setScanType(normal)", S::Idle, F::StopWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setScanType(normal)", S::Idle, F::RestartWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setScanType(normal)", S::Running, F::None, 0, 1, "C- CR", true, {}, {}},
        {"setScanType(normal)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setScanType(normal)", S::Running, F::RestartWrite, 2, 0, "C- CR!", true, {}, {RERUN}},

        {"setScanType(synchronized)", S::Idle, F::None, 0, 1, "C- C-x --q rd --", false, {}, {}},
        {"setScanType(synchronized)", S::Idle, F::StopWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setScanType(synchronized)", S::Idle, F::RestartWrite, 4, 0, "C- C-x --q rd --!", false, {},
         {READBACK, "Failed to resynchronize\n"}},
        {"setScanType(synchronized)", S::Running, F::None, 0, 1, "C- C-x --q rd -- CR", true, {}, {}},
        {"setScanType(synchronized)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setScanType(synchronized)", S::Running, F::RestartWrite, 5, 0, "C- C-x --q rd -- CR!", true, {}, {RERUN}},

        {"setSyncScanParameters", S::Idle, F::None, 0, 1, "--q rd --", false, {}, {}},
        // The closing read-back's failure is not the member's.
        {"setSyncScanParameters", S::Idle, F::StopWrite, 1, 1, "--q!", false, {}, {}},
        {"setSyncScanParameters", S::Idle, F::RestartWrite, 2, 1, "--q rd --!", false, {}, {}},
        {"setSyncScanParameters", S::Running, F::None, 0, 1, "C- CR -Rq rd -R", true, {}, {}},
        {"setSyncScanParameters", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {TYPE}},
        {"setSyncScanParameters", S::Running, F::RestartWrite, 2, 0, "C- CR!", true, {}, {RERUN}},

        {"getSyncFreq(true)", S::Idle, F::None, 0, 2000, "C-x --q rd --", false, {}, {}},
        {"getSyncFreq(true)", S::Idle, F::StopWrite, 1, 0, "C-x!", false, {}, {STOP_SCAN}},
        {"getSyncFreq(true)", S::Idle, F::RestartWrite, 3, 0, "C-x --q rd --!", false, {}, {READBACK}},
        {"getSyncFreq(true)", S::Running, F::None, 0, 2000, "C-x --q rd -- -R", true, {}, {}},
        {"getSyncFreq(true)", S::Running, F::StopWrite, 1, 0, "C-x!", false, {}, {STOP_SCAN}},
        {"getSyncFreq(true)", S::Running, F::RestartWrite, 4, 0, "C-x --q rd -- -R!", true, {},
         {"Failed to run scan\n"}},

        {"getSyncFreq(false)", S::Idle, F::None, 0, 2000, "C- --q rd --", false, {}, {}},
        {"getSyncFreq(false)", S::Idle, F::StopWrite, 1, 0, "C-!", false, {}, {STOP_SCAN}},
        {"getSyncFreq(false)", S::Idle, F::RestartWrite, 3, 0, "C- --q rd --!", false, {}, {READBACK}},
        {"getSyncFreq(false)", S::Running, F::None, 0, 2000, "C- --q rd -- -R", true, {}, {}},
        {"getSyncFreq(false)", S::Running, F::StopWrite, 1, 0, "C-!", false, {}, {STOP_SCAN}},
        {"getSyncFreq(false)", S::Running, F::RestartWrite, 4, 0, "C- --q rd -- -R!", true, {},
         {"Failed to run scan\n"}},

        {"setMeasuringRange", S::Idle, F::None, 0, 1, "C-", false, {300}, {}},
        {"setMeasuringRange", S::Idle, F::StopWrite, 1, 0, "C-!", false, {},
         {"Failed to update new measuring range into Rafton\n"}},
        {"setMeasuringRange", S::Idle, F::RestartWrite, 1, 0, "C-!", false, {},
         {"Failed to update new measuring range into Rafton\n"}},
        {"setMeasuringRange", S::Running, F::None, 0, 1, "C- -R", true, {300}, {}},
        {"setMeasuringRange", S::Running, F::StopWrite, 1, 0, "C-!", false, {},
         {"Failed to update new measuring range into Rafton\n"}},
        {"setMeasuringRange", S::Running, F::RestartWrite, 2, 0, "C- -R!", true, {300}, {RERUN}},

        {"setSettlingDelays", S::Idle, F::None, 0, 1, "", false, {}, {}},
        {"setSettlingDelays", S::Idle, F::StopWrite, 1, 1, "", false, {}, {}},
        {"setSettlingDelays", S::Idle, F::RestartWrite, 1, 1, "", false, {}, {}},
        {"setSettlingDelays", S::Running, F::None, 0, 1, "C- -R", true, {}, {}},
        {"setSettlingDelays", S::Running, F::StopWrite, 1, 0, "C-!", false, {},
         {"Failed to update new settling delays into Rafton\n"}},
        {"setSettlingDelays", S::Running, F::RestartWrite, 2, 0, "C- -R!", true, {}, {RERUN}},

        {"setAverageHW", S::Idle, F::None, 0, 1, "", false, {}, {}},
        {"setAverageHW", S::Idle, F::StopWrite, 1, 1, "", false, {}, {}},
        {"setAverageHW", S::Idle, F::RestartWrite, 1, 1, "", false, {}, {}},
        {"setAverageHW", S::Running, F::None, 0, 1, "C- -R", true, {}, {}},
        {"setAverageHW", S::Running, F::StopWrite, 1, 0, "C-!", false, {},
         {"Failed to update new iv_samples into Rafton\n"}},
        {"setAverageHW", S::Running, F::RestartWrite, 2, 0, "C- -R!", true, {}, {RERUN}},

        {"store only (auto delays, average, delays())", S::Idle, F::None, 0, 1, "", false, {}, {}},
        {"store only (auto delays, average, delays())", S::Idle, F::StopWrite, 1, 1, "", false, {}, {}},
        {"store only (auto delays, average, delays())", S::Idle, F::RestartWrite, 1, 1, "", false, {}, {}},
        {"store only (auto delays, average, delays())", S::Running, F::None, 0, 1, "", true, {}, {}},
        {"store only (auto delays, average, delays())", S::Running, F::StopWrite, 1, 1, "", true, {}, {}},
        {"store only (auto delays, average, delays())", S::Running, F::RestartWrite, 1, 1, "", true, {}, {}},
    };
}

// Without a unit every member only stores: nothing is written whatever fails.
std::vector<Row> allRows()
{
    std::vector<Row> rows;
    // Generated, since the outcome depends on the member alone. The failure rows still arm write
    // 1, and the empty transfers and errors prove that it is never reached.
    for (const auto& m : members())
        for (Failure f : {F::None, F::StopWrite, F::RestartWrite})
            rows.push_back({m.name, S::NotConnected, f, f == F::None ? 0u : 1u, m.notConnectedResult, "", false, {}, {}});
    // With 14 members this adds 84 rows to the 42 generated above, 126 in all, which is 14 members
    // times 3 states times 3 failures.
    for (const auto& r : connectedRows())
        rows.push_back(r);
    return rows;
}

// Joins the simulated unit of ScanFixture with one Row as parameter. GoogleTest builds a new
// fixture object for each row, so no state carries over through its members.
class SetupRuleTest : public ScanFixture, public ::testing::WithParamInterface<Row> {};

// Brings the unit into the row's state, arms the failure, makes the one call and then compares all
// five outcomes. The order of the set-up steps is part of the test.
TEST_P(SetupRuleTest, StoresStopsWritesAndRestartsByTheRule)
{
    const Row& row = GetParam();
    const Member& m = member(row.member);
    // Calling an empty std::function would throw, hence the check.
    if (m.prepare)
        m.prepare(*c);
    if (row.state == S::Running) {
        // ASSERT ends the test here if the scan does not start, since the expectations of a
        // running row would then mean nothing.
        ASSERT_EQ(c->startScan(), 1);
    }
    // Cleared only after the preparation, which needs the unit.
    if (row.state == S::NotConnected)
        c->connected = false;
    // Starts the record that transfersSinceMark() reads, leaving out the writes of the preparation
    // and of startScan().
    mark();
    // Armed last, so that failAt counts from the first write of the call under test. Armed
    // earlier, the failure would hit the preparation or startScan() instead.
    if (row.failAt)
        usbsim::failOnCall(usbsim::Op::WriteData, row.failAt);

    const double result = m.call(*c);

    // EXPECT throughout, so one run shows every outcome that differs. Exact comparison of doubles
    // is fine here because the expected values 0, 1 and 2000 are whole numbers.
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(transfersSinceMark(), row.transfers);
    EXPECT_EQ(c->run_en.load(), row.runAfter);
    EXPECT_EQ(clock.sleeps(), row.sleeps);
    EXPECT_EQ(memberErrors(), row.errors);
}

// No name generator is given, so the tests are numbered by row position; the member names contain
// spaces and brackets, which GoogleTest does not accept in test names. Inserting a row renumbers
// the ones after it.
INSTANTIATE_TEST_SUITE_P(EveryMemberStateAndFailure, SetupRuleTest, ::testing::ValuesIn(allRows()));

// Every member appears in every state with every failure.
TEST(SetupRuleTable, CoversEveryMemberStateAndFailure)
{
    // Checks the table itself and makes no call on a unit.
    const auto rows = allRows();
    for (const auto& m : members())
        for (State s : {S::NotConnected, S::Idle, S::Running})
            for (Failure f : {F::None, F::StopWrite, F::RestartWrite}) {
                // Counts matches instead of stopping at the first, so a row pasted twice (2) is
                // caught as well as a forgotten one (0).
                int found = 0;
                // Each comparison adds 0 or 1. A row with an unknown member name matches nothing
                // here and shows up through the exception in member() instead.
                for (const auto& r : rows)
                    found += std::string(r.member) == m.name && r.state == s && r.failure == f;
                // The scoped enums have no stream output, so the message gives their numbers:
                // "setAverageHW 2 1" is the running state with the stop write failing.
                EXPECT_EQ(found, 1) << m.name << " " << int(s) << " " << int(f);
            }
}

} // namespace
