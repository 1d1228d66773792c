#include "schedule/upload_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/link_wait.h"
#include "link/port_open_text.h"
#include "link/serial_port.h"
#include "link/test_frames.h"
#include "link/test_heard_reports.h"
#include "link/test_report_log.h"
#include "schedule/timer_file_records.h"
#include "schedule/timer_files.h"
#include "tools/sim_process.h"

using cp290sim::SimProcess;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Events = std::map<int, cp290sim::EventBytes>;

// A schedule with a bit of everything: weekdays and every day, one-time events,
// security mode, dim levels, units in both bytes, the first and last events.
const Events Schedule = {
    {0, {0x08, 0x01, 7, 30, 0x00, 0x10, 0xE0, 0x02}},
    {2, {0x0D, 0x00, 23, 59, 0x80, 0x00, 0x60, 0xB5}},
    {3, {0x09, 0x40, 6, 5, 0x01, 0x00, 0x00, 0x03}},
    {64, {0x0A, 0x00, 12, 0, 0x00, 0x01, 0xC0, 0x05}},
    {127, {0x08, 0x7F, 0, 1, 0x04, 0x00, 0x30, 0xF5}},
};

// Where the walk over the Schedule's reply ends: 7 header bytes, five records of
// 8 bytes and 123 empty events of one byte; the reply's checksum byte follows.
// Event 64's record sits at bytes 92..99.
constexpr std::size_t ScheduleWalkEnd = 7 + 5 * 8 + 123;

// What an upload of these events makes of the table.
std::array<TimerFrame, TimerEventCount> UploadOf(const Events& events) {
    std::array<TimerFrame, TimerEventCount> table;
    for (int n = 0; n < TimerEventCount; ++n) {
        const auto it = events.find(n);
        table[static_cast<std::size_t>(n)] =
            it != events.end() ? SetFrame(n, it->second) : EmptyFrame(n);
    }
    return table;
}

class UploadDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override { SetReadTimeout(link, 150ms); }

    void Connect(const SimProcess& sim) {
        OpenPort(link, sim.path());
        ASSERT_TRUE(link.port.IsOpen()) << CannotOpenText(link.port);
    }

    // A timer file the simulated controller starts from.
    std::string EventsFile(const Events& events) {
        const fs::path path = log_.folder() / "preload.tmr";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        for (int n = 0; n < TimerEventCount; ++n) {
            const auto it = events.find(n);
            const TimerFrameBytes record =
                ToBytes(it != events.end() ? SetFrame(n, it->second) : TimerFrame{});
            std::fwrite(record.data(), record.size(), 1, file);
        }
        std::fclose(file);
        return path.string();
    }

    static SimProcess::Options SimWith(std::vector<std::string> args) {
        SimProcess::Options options;
        options.args = {"--no-pacing"};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.stateFile = true;
        options.logFile = true;
        return options;
    }

    ControllerLink link;
    TestReportLog log_{link};
    // The table and the flag the commands work on.
    TimerTableImage table{};
    bool eventsChanged = false;
};

TEST_F(UploadDownloadTest, UploadRebuildsTheWholeTable) {
    Events all;
    for (int n = 0; n < TimerEventCount; ++n)
        all[n] = {0x08, 0x7F, static_cast<Byte>(n % 24), static_cast<Byte>(n % 60), 0x80, 0x00,
                  0x60, 0x02};
    struct Case {
        const char* name;
        Events events;
    };
    const Case cases[] = {
        {"all empty", {}},
        {"mixed, with event 127", Schedule},
        {"all set", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(SimWith({"--events", EventsFile(c.events)}));
        Connect(sim);
        const std::string before = log_.LogText();
        table.fill(Filled(0xAA));
        eventsChanged = false;
        UploadTimers(link, table, eventsChanged, AskOnce);
        EXPECT_EQ(table, UploadOf(c.events));
        EXPECT_TRUE(eventsChanged);
        EXPECT_EQ(log_.LogText().substr(before.size()), "Timers uploaded from CP290\n");
        ClosePort(link);
    }
}

TEST_F(UploadDownloadTest, UploadOfNoIncompleteOrBadReplyKeepsTheTable) {
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        const char* log;
    };
    const Case cases[] = {
        {"nothing comes", {"--silent"}, "No reply from CP290\n"},
        {"the reply stops in the header", {"--cut", "5"}, "Incomplete reply from CP290\n"},
        {"the reply stops inside event 64", {"--cut", "95"}, "Incomplete reply from CP290\n"},
        {"the reply stops one byte short of event 127's end",
         {"--cut", std::to_string(ScheduleWalkEnd - 1)},
         "Incomplete reply from CP290\n"},
        // Without its checksum the reply cannot show that no report shifted it.
        {"the reply stops before its checksum",
         {"--cut", std::to_string(ScheduleWalkEnd)},
         "Incomplete reply from CP290\n"},
        // Noise without the sync run, long enough for the walk over 128 events.
        {"line noise instead of the reply", {"--noise", "1100"}, "Bad reply from CP290\n"},
        // Three bytes more after the status byte: the shifted walk runs past the reply's end.
        {"a longer reply than the unit's own", {"--longer", "3"}, "Incomplete reply from CP290\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--events", EventsFile(Schedule)};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        SimProcess sim(SimWith(args));
        Connect(sim);
        const std::string before = log_.LogText();
        table.fill(Filled(0xAA));
        for (bool changed : {false, true}) {
            eventsChanged = changed;
            UploadTimers(link, table, eventsChanged, AskOnce);
            EXPECT_EQ(table[0], Filled(0xAA));
            EXPECT_EQ(table[127], Filled(0xAA));
            EXPECT_EQ(eventsChanged, changed);
        }
        EXPECT_EQ(log_.LogText().substr(before.size()), std::string(c.log) + c.log);
        ClosePort(link);
    }
}

TEST_F(UploadDownloadTest, ReportsEveryThirdOfASecondNeverGiveAShiftedTable) {
    // The paced line, with a key report cutting into the reply every 0.3 s:
    // never a second of silence, and the walk shifted wherever one lands.
    SimProcess::Options options;
    options.args = {"--events", EventsFile(Schedule), "--reports", "0.3"};
    SimProcess sim(options);
    Connect(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    table.fill(Filled(0xAA));
    const auto start = std::chrono::steady_clock::now();
    UploadTimers(link, table, eventsChanged, AskOnce);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, ReplyBound(17, KindQueryEvents) + 500ms);
    const std::string log = log_.LogText();
    if (log == "Timers uploaded from CP290\n") {
        EXPECT_EQ(table, UploadOf(Schedule));
    } else {
        EXPECT_TRUE(log == "Bad reply from CP290\n" || log == "Incomplete reply from CP290\n")
            << log;
        EXPECT_EQ(table[0], Filled(0xAA));
        EXPECT_EQ(table[127], Filled(0xAA));
    }
}

TEST_F(UploadDownloadTest, UploadFromASlowControllerIsReadToTheEnd) {
    // A unit that sends at 0.7 of 600 baud and pauses before each event: its
    // 128 events take well over the line's own time, and are read whole.
    Events full;
    for (int n = 0; n < TimerEventCount; ++n)
        full[n] = {0x08, 0x7F, static_cast<Byte>(n % 24), static_cast<Byte>(n % 60), 0x00, 0x80,
                   0x60, 0x02};
    SimProcess::Options options;
    options.args = {"--events", EventsFile(full), "--rate", "0.7", "--event-gap", "40"};
    SimProcess sim(options);
    Connect(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    UploadTimers(link, table, eventsChanged, AskOnce);
    EXPECT_EQ(log_.LogText(), "Timers uploaded from CP290\n");
    EXPECT_EQ(table, UploadOf(full));
}

TEST_F(UploadDownloadTest, DownloadOfAnEmptyTableSendsNothing) {
    SimProcess sim(SimWith({"--events", EventsFile(Schedule)}));
    Connect(sim);
    for (int n : {0, 5, 127})
        table[static_cast<std::size_t>(n)] = EmptyFrame(n);  // empty after an upload
    DownloadTimers(link, table);
    EXPECT_EQ(log_.LogText(), "Timers downloaded to CP290\n");
    EXPECT_EQ(sim.state().events, Schedule);  // nothing sent, nothing cleared
}

// The window program opens a timer file of any size: whole records replace
// entries, the rest keep what they held. A download then sends the set
// entries, whatever the file was, and nothing else.
TEST_F(UploadDownloadTest, DownloadAfterOpeningAFileOfAnySizeSendsOnlyTheSetEntries) {
    table[2] = SetFrame(2, Schedule.at(2));
    table[127] = SetFrame(127, Schedule.at(127));
    // 127 whole records and one byte: event 5 set, events 6 and 7 of other bytes.
    std::string bytes(TimerEventCount * TimerFrameSize - 1, '\0');
    const TimerFrameBytes set = ToBytes(SetFrame(5, Schedule.at(0)));
    bytes.replace(5 * TimerFrameSize, TimerFrameSize, std::string(set.begin(), set.end()));
    std::string text = "Event 6 Monday 07:30 Normal On Level 0";  // a line of a text file
    text.resize(TimerFrameSize);
    bytes.replace(6 * TimerFrameSize, TimerFrameSize, text);
    bytes.replace(7 * TimerFrameSize, TimerFrameSize, TimerFrameSize, '\xFF');
    const fs::path path = log_.folder() / "odd.tmr";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    FileStream opened;
    ASSERT_TRUE(OpenCurrentTimerFile(opened, path.string()));
    EXPECT_EQ(LoadTimerTable(opened.get(), table), TimerEventCount - 1);

    SimProcess sim(SimWith({}));
    Connect(sim);
    DownloadTimers(link, table);
    EXPECT_EQ(log_.LogText(),
              "Event  5  downloaded\nEvent  127  downloaded\nTimers downloaded to CP290\n");
    EXPECT_EQ(sim.state().events, (Events{{5, Schedule.at(0)}, {127, Schedule.at(127)}}));
}

TEST_F(UploadDownloadTest, DownloadAfterUploadSendsTheSetEventsInOrder) {
    SimProcess from(SimWith({"--events", EventsFile(Schedule)}));
    Connect(from);
    UploadTimers(link, table, eventsChanged, AskOnce);
    ClosePort(link);

    SimProcess to(SimWith({}));
    Connect(to);
    const std::string before = log_.LogText();
    static std::vector<LinkProgress> heard;
    heard.clear();
    SetLinkWaitHook(link, [](const LinkProgress& p) { heard.push_back(p); });
    DownloadTimers(link, table);
    SetLinkWaitHook(link, nullptr);
    // How far the download is: the events sent out of the five set, then Done once.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().stage, LinkProgress::Stage::Done);
    std::size_t sent = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].stage, LinkProgress::Stage::Waiting) << i;
        EXPECT_EQ(heard[i].unit, LinkProgress::Unit::Events) << i;
        EXPECT_EQ(heard[i].whole, 5u) << i;
        EXPECT_GE(heard[i].done, sent) << i;
        sent = heard[i].done;
    }
    EXPECT_EQ(sent, 4u);
    EXPECT_EQ(log_.LogText().substr(before.size()),
              "Event  0  downloaded\nEvent  2  downloaded\nEvent  3  downloaded\n"
              "Event  64  downloaded\nEvent  127  downloaded\nTimers downloaded to CP290\n");
    EXPECT_EQ(to.state().events, Schedule);
}

TEST_F(UploadDownloadTest, DownloadStopsAtTheFirstUnansweredEvent) {
    table = UploadOf(Schedule);
    SimProcess sim(SimWith({"--silent-after", "2"}));
    Connect(sim);
    DownloadTimers(link, table);
    EXPECT_EQ(log_.LogText(), "Event  0  downloaded\nEvent  2  downloaded\nNo reply from CP290\n");
    // The third frame went unanswered; the two after it were never sent.
    const std::string simLog = sim.logText();
    std::size_t unanswered = 0;
    for (std::size_t at = simLog.find("not answered"); at != std::string::npos;
         at = simLog.find("not answered", at + 1))
        ++unanswered;
    EXPECT_EQ(unanswered, 1u) << simLog;
    EXPECT_EQ(sim.state().events, (Events{{0, Schedule.at(0)}, {2, Schedule.at(2)}}));
}

// A download beside the controller's own reports, from a unit sending at a
// quarter of the line's rate to one faster than it. The next frame's sync bytes
// go out while each acknowledgement settles; a report's start taken for an
// acknowledgement would send the next command byte too soon, and the rest of
// that report would then stand where the next acknowledgement should. Every
// event arrives, and every report reaches this program's own listener.
TEST_F(UploadDownloadTest, DownloadBesideReportsAtAnyRateSendsEveryEventAndLosesNoReport) {
    const struct {
        const char* rate;
        const char* reports;  // often enough to land on acknowledgements, not so
                              // often that one reply outlasts its bound
    } cases[] = {{"0.25", "1.6-2.4"}, {"0.5", "0.8-1.2"}, {"1", "0.3-0.5"}, {"1.3", "0.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SimProcess::Options options;
        options.args = {"--rate", c.rate, "--reports", c.reports};
        options.stateFile = true;
        options.logFile = true;
        SimProcess sim(options);
        Connect(sim);
        SetReadTimeout(link, DefaultReadTimeout);
        HeardReportsLog heard(link);
        heard.ListenFor(100ms);
        const std::string before = log_.LogText();
        table = UploadOf(Schedule);
        EXPECT_EQ(DownloadTimers(link, table), ReplyVerdict::Answered);
        EXPECT_EQ(log_.LogText().substr(before.size()),
                  "Event  0  downloaded\nEvent  2  downloaded\nEvent  3  downloaded\n"
                  "Event  64  downloaded\nEvent  127  downloaded\nTimers downloaded to CP290\n");
        EXPECT_EQ(sim.state().events, Schedule);
        // The log holds every report sent so far; those still on their way
        // when it is read are heard in the time after.
        const std::string sentLog = sim.logText();
        heard.ListenFor(c.rate == std::string("0.25") ? 3000ms : 1500ms);
        ASSERT_FALSE(HeardReportsLog::SentIn(sentLog).empty()) << sentLog;
        EXPECT_EQ(heard.NotHeard(sentLog), std::vector<std::string>{})
            << sentLog << heard.HeardText();
        ClosePort(link);
    }
}

// The schedule goes from one controller through the table and a timer file to
// another controller, and arrives byte for byte.
TEST_F(UploadDownloadTest, ScheduleSurvivesControllerTableFileTableController) {
    SimProcess from(SimWith({"--events", EventsFile(Schedule)}));
    Connect(from);
    UploadTimers(link, table, eventsChanged, AskOnce);
    ClosePort(link);
    EXPECT_TRUE(eventsChanged);

    const std::string saved = (log_.folder() / "schedule.tmr").string();
    FileStream file;
    OpenCurrentTimerFile(file, saved);
    SaveTableToCurrentFile(link, file, saved, table, eventsChanged);
    EXPECT_FALSE(eventsChanged);
    EXPECT_EQ(fs::file_size(saved), static_cast<std::uintmax_t>(TimerEventCount * TimerFrameSize));

    table.fill(TimerFrame{});
    file.reset();
    ASSERT_TRUE(OpenCurrentTimerFile(file, saved));
    LoadTimerTable(file.get(), table);
    EXPECT_EQ(table, UploadOf(Schedule));

    SimProcess to(SimWith({}));
    Connect(to);
    DownloadTimers(link, table);
    EXPECT_EQ(to.state().events, from.state().events);
    EXPECT_EQ(to.state().events, Schedule);
}

}  // namespace
