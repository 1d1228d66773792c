/*
 * Runs the clock, base house and event queries against a simulated controller in a process of its
 * own, and compares what reaches the log. The fixture holds one link and the log attached to it; a
 * test starts a simulator with the options it needs, connects, and then calls the query. Where
 * several cases share a fixture, the log keeps growing, so each case looks only at the text added
 * since it began. The profile report is tested on a link that was never opened.
 */
#include "link/queries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/serial_port.h"
#include "link/test_report_log.h"
#include "tools/sim_process.h"

using cp290sim::SimProcess;
using namespace std::chrono_literals;

namespace {

// A line end at the very end of the text gives no extra entry, but two in a row give an empty one.
// The clock test counts on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A timer file that preloads the simulated controller's events.
void WriteEventsFile(const std::string& path, const std::vector<std::pair<int, EventRecord>>& set) {
    // Value-initialised, so a slot the caller does not name is written as zeros and is expected to
    // be reported as "not set".
    std::array<TimerFrame, TimerEventCount> table{};
    for (const auto& [n, record] : set) {
        // The index is not checked: n must be below TimerEventCount.
        table[n].sync.fill(0xFF);
        table[n].command = CommandSetEvent;
        table[n].event = record;
    }
    // The stream closes when the function returns, so the file is complete before a simulator is
    // started on it.
    std::ofstream out(path, std::ios::binary);
    for (const TimerFrame& frame : table) {
        const TimerFrameBytes bytes = ToBytes(frame);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
}

class QueriesTest : public ::testing::Test {
  protected:
    // The short timeout keeps the cases with a silent or cut-off reply from waiting long.
    void SetUp() override { SetReadTimeout(link, 150ms); }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not
    // the test that called it.
    void Connect(const SimProcess& sim) {
        OpenPort(link, sim.path());
        ASSERT_TRUE(link.port.IsOpen());
    }
    // Must stay above reports, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the log goes while the link still exists.
    ControllerLink link;
    TestReportLog reports{link};
};

TEST_F(QueriesTest, ClockSetThenReadBack) {
    SimProcess sim({"--no-pacing"});
    Connect(sim);
    SetClock(link);
    QueryTime(link);
    QueryBaseHouse(link);
    const std::vector<std::string> lines = Lines(reports.LogText());
    // Three calls give four lines, since the time's text ends in two line ends. Stopping here on a
    // wrong count also keeps the indexing below in range.
    ASSERT_EQ(lines.size(), 4u) << reports.LogText();
    int day = -1, hour = -1, minute = -1;
    // The time that was set is read from the program's own report rather than from the clock
    // again, so the expected text is built from the values that were sent.
    ASSERT_EQ(
        std::sscanf(lines[0].c_str(), "Day = %d, Hour = %d, Minute = %d", &day, &hour, &minute), 3);
    const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};
    char expected[80];
    std::snprintf(expected, sizeof expected, "CP290 Control Unit time is %02d:%02d %s", hour,
                  minute, days[day]);
    // The clock may have ticked over between setting and reading it.
    if (lines[1] != expected) {
        // The first 27 characters are the fixed words up to the hour. After a tick only these can
        // be compared.
        EXPECT_EQ(lines[1].substr(0, 27), "CP290 Control Unit time is ");
    }
    EXPECT_EQ(lines[2], "");  // the day text brings its own line end
    EXPECT_EQ(lines[3], "CP290 Base Housecode = A");
}

TEST_F(QueriesTest, MissingAndShortRepliesAreNeverDecoded) {
    struct Case {
        std::vector<std::string> args;
        // The queries and SetClock share this signature, so one table can drive them all.
        ReplyVerdict (*query)(ControllerLink&);
        std::string log;
        ReplyVerdict ended;  // what the query returns, beside what it logs
    };
    using V = ReplyVerdict;
    // Each failure is tried on more than one query, and the log must hold the failure line alone.
    // For the silent SetClock this means that no "Day = ..." line appears, as the time counts as
    // set only once it is acknowledged.
    const std::vector<Case> cases = {
        {{"--silent"}, QueryTime, "No reply from CP290\n", V::NoReply},
        {{"--silent"}, QueryBaseHouse, "No reply from CP290\n", V::NoReply},
        {{"--silent"}, QueryEvents, "No reply from CP290\n", V::NoReply},
        {{"--silent"}, SetClock, "No reply from CP290\n", V::NoReply},
        {{"--cut", "9"}, QueryTime, "Incomplete reply from CP290\n", V::Incomplete},
        {{"--cut", "10"}, QueryBaseHouse, "Incomplete reply from CP290\n", V::Incomplete},
        {{"--cut", "7"}, QueryEvents, "Incomplete reply from CP290\n", V::Incomplete},
        // The events that came before the cut are not printed either.
        {{"--cut", "9"}, QueryEvents, "Incomplete reply from CP290\n", V::Incomplete},
        // Line noise has no sync run: nothing of it is read as a time, a house or events.
        {{"--noise", "12"}, QueryTime, "Bad reply from CP290\n", V::Bad},
        {{"--noise", "12"}, QueryBaseHouse, "Bad reply from CP290\n", V::Bad},
        {{"--noise", "1100"}, QueryEvents, "Bad reply from CP290\n", V::Bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.log);
        std::vector<std::string> args = c.args;
        args.push_back("--no-pacing");
        SimProcess sim(args);
        Connect(sim);
        // The log still holds the lines of earlier cases, so the comparison starts from its length
        // at this point.
        const std::size_t before = reports.LogText().size();
        EXPECT_EQ(c.query(link), c.ended);
        EXPECT_EQ(reports.LogText().substr(before), c.log);
        // The link outlives the simulator, which ends with this pass of the loop; it is closed
        // first, and the next case opens a new one.
        ClosePort(link);
    }
}

TEST_F(QueriesTest, EventsReportEveryEventInOrder) {
    // The timer file goes into the log's own folder, and has to be written before the simulator
    // that is given its path starts.
    const std::string file = (reports.folder() / "preload.tmr").string();
    WriteEventsFile(
        file,
        {
            {0, {0x0C, 0x00, 7, 5, 0x80, 0x00, 0x60, 0x02}},     // today, normal, A1 on
            {1, {0x0B, 0x00, 23, 59, 0x00, 0x10, 0xC0, 0xB5}},   // tomorrow, security, P12 dim 11
            {5, {0x08, 0x7F, 12, 0, 0x81, 0x00, 0x30, 0x03}},    // every day, two units: unit 0
            {127, {0x0A, 0x01, 6, 30, 0x00, 0x01, 0x20, 0x07}},  // flags ignored when days are set
        });
    SimProcess sim({"--no-pacing", "--events", file});
    Connect(sim);
    QueryEvents(link);
    const std::vector<std::string> lines = Lines(reports.LogText());
    // One line for each slot, 0 to 127, set or not. The last slot is filled as well, so a report
    // that stopped one short would be noticed.
    ASSERT_EQ(lines.size(), 128u) << reports.LogText();
    EXPECT_EQ(lines[0], "Event 0 Today 07:05 Normal On Level 0 House code A Unit 1");
    EXPECT_EQ(lines[1], "Event 1 Tomorrow 23:59 Security Dim Level 11 House code P Unit 12");
    EXPECT_EQ(lines[2], "Event 2 not set");
    // The record names two units, which the single unit number in the line cannot express; 0
    // stands in its place.
    EXPECT_EQ(lines[5], "Event 5 Everyday 12:00 Normal Off Level 0 House code K Unit 0");
    EXPECT_EQ(lines[126], "Event 126 not set");
    EXPECT_EQ(lines[127], "Event 127 Monday 06:30 Normal Bad stat Level 0 House code C Unit 16");
}

// Both settings come from the profile, which anyone may have edited: a control
// byte there is shown, never written raw into the log.
TEST_F(QueriesTest, ProfileReportNeedsNoControllerAndShowsTheSettingsPrintably) {
    struct Case {
        std::string baseHouse;
        std::string baseComm;
        std::string line;
    };
    // The last case gives its length, 14, because a string made from the literal alone would end
    // at the zero byte: four characters, the zero and nine more. The text behind the zero must
    // still reach the log.
    const Case cases[] = {
        {"P", "/dev/serial/by-id/usb-cp290",
         "Profile Base House Code = P Base Communications Port = /dev/serial/by-id/usb-cp290\n"},
        {"P", "/dev/tty\x1b[2J\x1b]0;owned\x07",
         "Profile Base House Code = P Base Communications Port = "
         "/dev/tty\\x1B[2J\\x1B]0;owned\\x07\n"},
        {"\n", std::string("COM1\0 and more", 14),
         "Profile Base House Code = \\x0A Base Communications Port = COM1\\x00 and more\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = reports.LogText().size();
        // No Connect comes before this, so the report has to work from its two arguments with the
        // port closed.
        ReportProfile(link, c.baseHouse, c.baseComm);
        EXPECT_EQ(reports.LogText().substr(before), c.line);
    }
}

}  // namespace
