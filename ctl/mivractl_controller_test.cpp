// mivractl's commands that talk to the controller, against the simulated
// controller: the frames they send, the lines they print, their exit status,
// and the port's lock shared with a monitor and other programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ctl/ctl_reporter.h"
#include "ctl/ctl_run.h"
#include "link/port_choice.h"
#include "sun/test_time_zone.h"
#include "tools/sim_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ctltest::CtlRun;
using ctltest::Outcome;

// "direct: 01 02 60 00 80 e2" for each frame the simulator logged, the sixteen
// sync bytes left out.
std::vector<std::string> FramesIn(const std::string& log) {
    std::vector<std::string> frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" frame ");
        if (at == std::string::npos) continue;
        std::string frame = line.substr(at + 7);
        const auto colon = frame.find(": ");
        std::string bytes = frame.substr(colon + 2);
        for (int i = 0; i < 16 && bytes.rfind("ff ", 0) == 0; ++i) bytes.erase(0, 3);
        frames.push_back(frame.substr(0, colon + 2) + bytes);
    }
    return frames;
}

cp290sim::SimProcess::Options LoggedSim(std::vector<std::string> args) {
    cp290sim::SimProcess::Options options;
    options.args = std::move(args);
    options.logFile = true;
    return options;
}

std::string NotSetLines() {
    std::string lines;
    for (int n = 0; n < 128; ++n) lines += "Event " + std::to_string(n) + " not set\n";
    return lines;
}

class MivractlController : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mivractl-controller-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    Outcome Ctl(const std::vector<std::string>& args) { return CtlRun(args, dir_).Finish(); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir_;
};

TEST_F(MivractlController, EachCommandSendsItsFrameAndPrintsTheWindowProgramsLines) {
    cp290sim::SimProcess sim(LoggedSim({"--no-pacing", "--clock-set"}));
    struct Case {
        std::vector<std::string> args;
        std::string frame;
        std::string out;
    };
    // One controller through the table: the base house code set on the way
    // is the one read back after it. Its clock starts at 00:00 Monday.
    const Case cases[] = {
        {{"on", "a1"}, "direct: 01 02 60 00 80 e2", ""},
        {{"off", "P16"}, "direct: 01 03 c0 01 00 c4", ""},
        // The slider's ends: 0 is level 15 and 10 is level 0, as in the dialogs.
        {{"dim", "B3", "0"}, "direct: 01 f5 e0 00 20 f5", ""},
        {{"dim", "B3", "10"}, "direct: 01 05 e0 00 20 05", ""},
        // One line, for scripts; the window program's log keeps an empty line after it.
        {{"time"}, "request-clock: 04", "CP290 Control Unit time is 00:00 Monday\n"},
        {{"base-house"}, "request-clock: 04", "CP290 Base Housecode = A\n"},
        {{"set-base-house", "--yes", "c"}, "set-base-house: 00 20 00", "Base house code = C\n"},
        {{"base-house"}, "request-clock: 04", "CP290 Base Housecode = C\n"},
        {{"events"}, "request-events: 05", NotSetLines()},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--port", sim.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = Ctl(args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, c.out);
        const auto frames = FramesIn(sim.logText());
        ASSERT_EQ(frames.size(), ++sent);
        EXPECT_EQ(frames.back(), c.frame);
    }
}

TEST_F(MivractlController, SetClockSendsAndReportsTheComputersTime) {
    cp290sim::SimProcess::Options options = LoggedSim({"--no-pacing"});
    options.stateFile = true;
    cp290sim::SimProcess sim(options);
    // The minute may turn while it runs: either side of the run is right.
    const auto lineAt = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return "Day = " + std::to_string(local.tm_wday) +
               ", Hour = " + std::to_string(local.tm_hour) +
               ", Minute = " + std::to_string(local.tm_min) + "\n";
    };
    const std::string before = lineAt(std::time(nullptr));
    const Outcome o = Ctl({"--port", sim.path(), "set-clock"});
    const std::string after = lineAt(std::time(nullptr));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out == before || o.out == after) << o.out;
    EXPECT_EQ(sim.state().clockSet, true);
}

TEST_F(MivractlController, DownloadReplaceLeavesExactlyTheFilesEventsAndUploadReadsThemBack) {
    Write("held.txt",
          "Event 3 Mon-Fri 07:30 Normal On Level 0 House code B Unit 12\n"
          "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n");
    Write("wanted.txt",
          "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n"
          "Event 127 Tomorrow 06:15 Normal Dim Level 8 House code P Unit 16\n");
    ASSERT_EQ(Ctl({"import", "held.txt", "held.tmr"}).status, 0);
    ASSERT_EQ(Ctl({"import", "wanted.txt", "wanted.tmr"}).status, 0);
    cp290sim::SimProcess sim(LoggedSim({"--no-pacing", "--events", Path("held.tmr")}));

    const Outcome plain = Ctl({"--port", sim.path(), "download", "wanted.tmr"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out,
              "Event  9  downloaded\nEvent  127  downloaded\nTimers downloaded to CP290\n");
    ASSERT_EQ(Ctl({"--port", sim.path(), "upload", "after-plain.tmr"}).status, 0);
    EXPECT_NE(Ctl({"show", "after-plain.tmr"}).out.find("Event 3 "), std::string::npos)
        << "a plain download keeps the controller's other events";

    // Events 9 and 127 are there byte for byte since: only the look at the
    // table and the clear of 3 go on the line.
    std::size_t before = FramesIn(sim.logText()).size();
    const Outcome replace = Ctl({"--port", sim.path(), "download", "--replace", "wanted.tmr"});
    EXPECT_EQ(replace.status, 0) << replace.err;
    EXPECT_EQ(replace.out,
              "Event 3 cleared\n2 events already as the file has them\n"
              "Timers downloaded to CP290\n");
    std::vector<std::string> frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), before + 2);
    EXPECT_EQ(frames[before], "request-events: 05");
    EXPECT_EQ(frames[before + 1].rfind("timer-event: 03 18 00 00", 0), 0u) << frames[before + 1];

    // One event changed in the file: that one alone is sent.
    Write("later.txt",
          "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n"
          "Event 127 Tomorrow 06:20 Normal Dim Level 8 House code P Unit 16\n");
    ASSERT_EQ(Ctl({"import", "later.txt", "later.tmr"}).status, 0);
    before = FramesIn(sim.logText()).size();
    const Outcome changed = Ctl({"--port", sim.path(), "download", "--replace", "later.tmr"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.out,
              "Event 127 downloaded\n1 event already as the file has it\n"
              "Timers downloaded to CP290\n");
    frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), before + 2);
    EXPECT_EQ(frames[before + 1].rfind("timer-event: 03 f8 03", 0), 0u) << frames[before + 1];
    ASSERT_EQ(Ctl({"--port", sim.path(), "download", "--replace", "wanted.tmr"}).status, 0);

    const Outcome upload = Ctl({"--port", sim.path(), "upload", "after.tmr"});
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.out, "Timers uploaded from CP290\n");
    EXPECT_EQ(Ctl({"show", "after.tmr"}).out, Ctl({"show", "wanted.tmr"}).out);
}

TEST_F(MivractlController, SunUpdateLeavesTheControllerHoldingTheDaysScheduleSendingWhatDiffers) {
    const TimeZoneForTest berlin("CET-1CEST,M3.5.0,M10.5.0/3");  // for the runs it starts
    Write("mivra.ini", "[mivra]\nLatitude=52.52\nLongitude=13.405\n");
    Write("porch.txt",
          "Event 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A Unit 3\n"
          "Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n"
          "Event 6 Sat,Sun sunrise-00:15 Normal Off House code B Unit 12\n"
          "Event 7 Everyday dusk+01:00 Normal Off House code A Unit 3\n");
    // The controller holds the schedule as imported for midwinter, with fixed
    // event 5 changed by another program since and an event 9 the text does
    // not have.
    ASSERT_EQ(Ctl({"import", "--date", "2026-12-21", "porch.txt", "held.tmr"}).status, 0);
    Write("changed.txt",
          "Event 5 Mon-Fri 08:00 Normal Dim 7 House code B Unit 12\n"
          "Event 9 Everyday 12:00 Normal On House code C Unit 1\n");
    ASSERT_EQ(Ctl({"import", "changed.txt", "changed.tmr"}).status, 0);
    std::string held = Read("held.tmr");
    for (int n : {5, 9})
        held.replace(static_cast<std::size_t>(n) * 28, 28,
                     Read("changed.tmr").substr(static_cast<std::size_t>(n) * 28, 28));
    Write("held.tmr", held);
    cp290sim::SimProcess sim(LoggedSim({"--no-pacing", "--events", Path("held.tmr")}));

    // The fixed event is put back and the stray one cleared; the sun events
    // the controller holds for that day are left alone.
    const Outcome same =
        Ctl({"--port", sim.path(), "sun-update", "--date", "2026-12-21", "porch.txt"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out,
              "Event 5 downloaded\nEvent 9 cleared\n3 events already as the file has them\n");
    auto frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], "request-events: 05");
    const Outcome again =
        Ctl({"--port", sim.path(), "sun-update", "--date", "2026-12-21", "porch.txt"});
    EXPECT_EQ(again.out, "4 events already as the file has them\n");
    EXPECT_EQ(FramesIn(sim.logText()).size(), frames.size() + 1);

    // At midsummer every sun time has moved, and only those are sent.
    const Outcome summer =
        Ctl({"--port", sim.path(), "sun-update", "--date", "2026-06-21", "porch.txt"});
    EXPECT_EQ(summer.status, 0) << summer.err;
    EXPECT_NE(summer.out.find("Event 4 downloaded: dusk+00:30 not-before 17:00 is 22:"),
              std::string::npos)
        << summer.out;
    EXPECT_NE(summer.out.find("Event 6 downloaded: sunrise-00:15 is 04:"), std::string::npos)
        << summer.out;
    EXPECT_NE(summer.out.find("Event 7 downloaded: dusk+01:00 is 23:"), std::string::npos)
        << summer.out;
    EXPECT_EQ(summer.out.find("Event 5"), std::string::npos) << summer.out;
    EXPECT_NE(summer.out.find("1 event already as the file has it\n"), std::string::npos)
        << summer.out;
    frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), 3u + 1u + 1u + 3u);
    EXPECT_EQ(frames[4], "request-events: 05");

    // The controller now holds midsummer's times; events prints its days as show does.
    const Outcome events = Ctl({"--port", sim.path(), "events"});
    EXPECT_NE(events.out.find("Event 5 Mon-Fri 07:30 Normal Dim Level 5 House code B Unit 12\n"),
              std::string::npos)
        << events.out;
    EXPECT_NE(events.out.find("Event 6 Sat,Sun 04:"), std::string::npos) << events.out;
    EXPECT_NE(events.out.find("Event 9 not set"), std::string::npos) << events.out;

    // No location: nothing is sent, and the message says how to set one.
    Write("mivra.ini", "[mivra]\n");
    const Outcome nowhere = Ctl({"--port", sim.path(), "sun-update", "porch.txt"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("sun times need the location"), std::string::npos) << nowhere.err;
    EXPECT_EQ(FramesIn(sim.logText()).size(), frames.size() + 1);
    // Far north at midsummer there is no dusk: refused, never a time of another day.
    const Outcome north = Ctl({"--port", sim.path(), "--location", "69.65,18.96", "sun-update",
                               "--date", "2026-06-21", "porch.txt"});
    EXPECT_EQ(north.status, 1);
    EXPECT_NE(north.err.find("no dusk at 69.6500,18.9600 on 2026-06-21"), std::string::npos)
        << north.err;
    EXPECT_EQ(FramesIn(sim.logText()).size(), frames.size() + 1);
}

TEST_F(MivractlController, EachFailureHasItsMessageAndExitStatus) {
    struct Case {
        std::vector<std::string> simArgs;
        std::vector<std::string> command;
        std::string message;
    };
    const Case cases[] = {
        {{"--silent"}, {"on", "A1"}, "mivractl: No reply from CP290\n"},
        {{"--silent"}, {"events"}, "mivractl: No reply from CP290\n"},
        {{"--cut", "9"}, {"time"}, "mivractl: Incomplete reply from CP290\n"},
        // A reading that is no time of day is no reply of the clock's, even with
        // a checksum that holds; a clock never set since power-up is no time.
        {{"--garbled-clock"}, {"time"}, "mivractl: Bad reply from CP290\n"},
        {{"--base-house", "A"},
         {"time"},
         "mivractl: the controller's clock has not been set since it was powered up (set it "
         "with set-clock)\n"},
        // Acknowledged, and its unit's report cut short: waited for its seconds.
        {{"--cut", "9"},
         {"dim", "A1", "3"},
         "mivractl: acknowledged; waiting for the unit's report\n"
         "mivractl: Incomplete reply from CP290\n"},
        {{"--noise", "12"}, {"base-house"}, "mivractl: Bad reply from CP290\n"},
        {{"--noise", "30"}, {"upload", "none.tmr"}, "mivractl: Bad reply from CP290\n"},
        // The look at the controller's table fails: nothing is sent or cleared.
        {{"--silent"}, {"download", "--replace", "one.tmr"}, "mivractl: No reply from CP290\n"},
        {{"--cut", "60"},
         {"download", "--replace", "one.tmr"},
         "mivractl: Incomplete reply from CP290\n"},
        {{"--silent"},
         {"--location", "52.52,13.405", "sun-update", "one.txt"},
         "mivractl: No reply from CP290\n"},
        // Only a whole acknowledgement of its own kind says the frame was taken.
        {{"--cut", "3"}, {"set-clock"}, "mivractl: Incomplete reply from CP290\n"},
        {{"--noise", "7"}, {"set-clock"}, "mivractl: Bad reply from CP290\n"},
        {{"--cut", "3"},
         {"set-base-house", "--yes", "B"},
         "mivractl: Incomplete reply from CP290\n"},
        {{"--noise", "7"}, {"set-base-house", "--yes", "B"}, "mivractl: Bad reply from CP290\n"},
        {{"--cut", "3"}, {"download", "two.tmr"}, "mivractl: Incomplete reply from CP290\n"},
        {{"--noise", "7"}, {"download", "two.tmr"}, "mivractl: Bad reply from CP290\n"},
        {{"--longer", "2"}, {"download", "two.tmr"}, "mivractl: Bad reply from CP290\n"},
    };
    Write("one.txt", "Event 4 Everyday dusk Normal On House code A Unit 3\n");
    ASSERT_EQ(Ctl({"--location", "52.52,13.405", "import", "one.txt", "one.tmr"}).status, 0);
    Write("two.txt",
          "Event 1 Everyday 07:00 Normal On Level 0 House code A Unit 1\n"
          "Event 2 Everyday 08:00 Normal Off Level 0 House code A Unit 1\n");
    ASSERT_EQ(Ctl({"import", "two.txt", "two.tmr"}).status, 0);
    for (const Case& c : cases) {
        std::vector<std::string> simArgs = {"--no-pacing"};
        simArgs.insert(simArgs.end(), c.simArgs.begin(), c.simArgs.end());
        cp290sim::SimProcess sim(simArgs);
        std::vector<std::string> args = {"--port", sim.path()};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const Outcome o = Ctl(args);
        SCOPED_TRACE(c.simArgs.front() + " " + c.command.front() + " " + c.command.back());
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        // No reply at all: the first line as scripts read it, then what to check.
        const bool silent = c.message == "mivractl: No reply from CP290\n";
        EXPECT_EQ(o.err, c.message + (silent ? NoReplyHint : ""));
    }
    EXPECT_FALSE(fs::exists(Path("none.tmr"))) << "a failed upload writes no file";

    const Outcome absent = Ctl({"--port", Path("absent"), "time"});
    EXPECT_EQ(absent.status, 3);
    EXPECT_EQ(absent.err, "mivractl: Cannot open " + Path("absent") +
                              ": No such file or directory\n" + PortMissingHint);
}

TEST_F(MivractlController, DownloadStopsAtTheFirstEventNotAcknowledged) {
    Write("two.txt",
          "Event 1 Everyday 07:00 Normal On Level 0 House code A Unit 1\n"
          "Event 2 Everyday 08:00 Normal Off Level 0 House code A Unit 1\n");
    ASSERT_EQ(Ctl({"import", "two.txt", "two.tmr"}).status, 0);
    cp290sim::SimProcess sim(LoggedSim({"--no-pacing", "--cut", "3"}));
    const Outcome o = Ctl({"--port", sim.path(), "download", "two.tmr"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "mivractl: Incomplete reply from CP290\n");
    const auto frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), 1u) << sim.logText();
    EXPECT_EQ(frames[0].rfind("timer-event: ", 0), 0u) << frames[0];
}

// The controller's own reports come every 2 to 3 seconds, also inside replies:
// none is ever taken for a clock reading or for another unit's report.
TEST_F(MivractlController, ReportsOfTheControllersOwnAreNeverTakenForAnAnswer) {
    cp290sim::SimProcess::Options options = LoggedSim({"--clock-set", "--reports", "2-3"});
    options.stateFile = true;
    cp290sim::SimProcess sim(options);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const Outcome time = Ctl({"--port", sim.path(), "time"});
        EXPECT_EQ(time.status, 0) << time.err;
        // The simulated clock starts at 00:00 Monday; the test takes under a minute or two.
        EXPECT_EQ(time.out.rfind("CP290 Control Unit time is 00:0", 0), 0u) << time.out;
        EXPECT_EQ(time.out.substr(time.out.size() < 8 ? 0 : time.out.size() - 8), " Monday\n")
            << time.out;
        const Outcome on = Ctl({"--port", sim.path(), round % 2 == 0 ? "on" : "off", "B4"});
        EXPECT_EQ(on.status, 0) << on.err;
    }
    EXPECT_NE(sim.logText().find("fault unsolicited report"), std::string::npos)
        << "no report came at all";
}

// A key report every 0.3 s on the paced line lands before and inside the events
// reply: the events printed are the controller's own, never ones made up from
// a report's bytes, and a direct command's report that takes seconds to come
// after its acknowledgement is no failure.
TEST_F(MivractlController, ReportsEveryThirdOfASecondNeverMakeUpEvents) {
    Write("three.txt",
          "Event 0 Everyday 07:00 Normal On Level 0 House code A Unit 1\n"
          "Event 64 Monday 18:30 Security Off Level 0 House code B Unit 3\n"
          "Event 127 Everyday 22:15 Normal Dim Level 11 House code P Unit 16\n");
    ASSERT_EQ(Ctl({"import", "three.txt", "three.tmr"}).status, 0);
    cp290sim::SimProcess sim(
        LoggedSim({"--clock-set", "--events", Path("three.tmr"), "--reports", "0.3"}));
    std::string expected = NotSetLines();
    const auto replaceLine = [&expected](int n, const std::string& line) {
        const std::string old = "Event " + std::to_string(n) + " not set\n";
        expected.replace(expected.find(old), old.size(), line + "\n");
    };
    replaceLine(0, "Event 0 Everyday 07:00 Normal On Level 0 House code A Unit 1");
    replaceLine(64, "Event 64 Monday 18:30 Security Off Level 0 House code B Unit 3");
    replaceLine(127, "Event 127 Everyday 22:15 Normal Dim Level 11 House code P Unit 16");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Outcome events = Ctl({"--port", sim.path(), "events"});
        EXPECT_EQ(events.status, 0) << events.err;
        EXPECT_EQ(events.out, expected);
    }
    EXPECT_NE(sim.logText().find("fault unsolicited report"), std::string::npos);
}

TEST_F(MivractlController, ADirectCommandsReportMayComeSecondsAfterItsAcknowledgement) {
    cp290sim::SimProcess sim(LoggedSim({"--no-pacing", "--line-delay", "4000"}));
    const Outcome on = Ctl({"--port", sim.path(), "on", "A1"});
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.err, "mivractl: acknowledged; waiting for the unit's report\n");
    EXPECT_NE(sim.logText().find("report: ff ff ff ff ff ff 00 62 00 80 60 42"), std::string::npos)
        << sim.logText();
}

// A report that lands inside another command's reply is taken out of it by
// that command and handed to the monitor, which could not read it itself.
TEST_F(MivractlController, ReportsInsideRepliesStillReachTheMonitor) {
    cp290sim::SimProcess sim(LoggedSim({"--clock-set", "--reports", "0.6"}));
    CtlRun monitor({"--port", sim.path(), "monitor"}, dir_);
    monitor.SetTimeout(std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 6; ++i) {
        const Outcome time = Ctl({"--port", sim.path(), "time"});
        EXPECT_EQ(time.status, 0) << time.err;
    }
    // The reports so far switched units 1, 2, 3 ... of house A on, one each.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string log = sim.logText();
    std::size_t sent = 0;
    for (std::size_t at = log.find("fault unsolicited report"); at != std::string::npos;
         at = log.find("fault unsolicited report", at + 1))
        ++sent;
    ASSERT_GE(sent, 5u);
    const Outcome seen = monitor.Finish(sent);
    // The first sixteen switch units 1 to 16 on; the next ones switch them off.
    for (std::size_t unit = 1; unit <= std::min<std::size_t>(sent, 16); ++unit)
        EXPECT_NE(seen.out.find(" House code A Unit " + std::to_string(unit) + " On\n"),
                  std::string::npos)
            << "unit " << unit << " missing from\n"
            << seen.out;
}

// A monitor started and stopped again and again never disturbs an exchange:
// opening and closing the port neither flushes it nor sets it up anew.
TEST_F(MivractlController, EventsBesideMonitorsComingAndGoingIsWhole) {
    std::string schedule;
    for (int n = 0; n < 128; ++n)
        schedule += "Event " + std::to_string(n) +
                    " Everyday 07:00 Normal On Level 0 House code A Unit 1\n";
    Write("full.txt", schedule);
    ASSERT_EQ(Ctl({"import", "full.txt", "full.tmr"}).status, 0);
    cp290sim::SimProcess sim(LoggedSim({"--events", Path("full.tmr")}));  // paced: 17 s
    CtlRun events({"--port", sim.path(), "events"}, dir_);
    events.SetTimeout(std::chrono::seconds(60));
    for (int i = 0; i < 40; ++i) {
        CtlRun monitor({"--port", sim.path(), "monitor"}, dir_);
        monitor.SetTimeout(std::chrono::milliseconds(150));
        monitor.Finish(1);
    }
    const Outcome o = events.Finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const auto lines = std::count(o.out.begin(), o.out.end(), '\n');
    EXPECT_EQ(lines, 128);
    EXPECT_NE(o.out.find("Event 127 Everyday 07:00 Normal On Level 0 House code A Unit 1\n"),
              std::string::npos);
}

TEST_F(MivractlController, AMonitorOnALineThatNeverStopsLetsAnExchangeIn) {
    cp290sim::SimProcess sim(LoggedSim({"--stream-ff"}));
    CtlRun monitor({"--port", sim.path(), "monitor"}, dir_);
    monitor.SetTimeout(std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The exchange gets the line; what comes back is no clock reply.
    const Outcome time = Ctl({"--port", sim.path(), "time"});
    EXPECT_EQ(time.status, 1);
    EXPECT_EQ(time.err, "mivractl: Bad reply from CP290\n");
    const auto frames = FramesIn(sim.logText());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "request-clock: 04");
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Finish().status, 0);
}

// A long download lets another program in between two of its exchanges, and goes on.
TEST_F(MivractlController, ACommandDuringALongDownloadGetsItsTurn) {
    std::string schedule;
    for (int n = 0; n < 16; ++n)
        schedule += "Event " + std::to_string(n) +
                    " Everyday 07:00 Normal On Level 0 House code A Unit 1\n";
    Write("sixteen.txt", schedule);
    ASSERT_EQ(Ctl({"import", "sixteen.txt", "sixteen.tmr"}).status, 0);
    cp290sim::SimProcess::Options options = LoggedSim({});  // paced: 16 x 0.6 s
    options.stateFile = true;
    cp290sim::SimProcess sim(options);
    CtlRun download({"--port", sim.path(), "download", "sixteen.tmr"}, dir_);
    download.SetTimeout(std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Outcome on = Ctl({"--port", sim.path(), "on", "C9"});
    EXPECT_EQ(on.status, 0) << on.err;
    const Outcome done = download.Finish();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("Event  15  downloaded\nTimers downloaded to CP290\n"),
              std::string::npos)
        << done.out;
    EXPECT_EQ(sim.state().events.size(), 16u);
    // The direct command went out between two of the download's frames.
    const auto frames = FramesIn(sim.logText());
    const auto direct = std::find(frames.begin(), frames.end(), "direct: 01 02 20 80 00 a2");
    ASSERT_NE(direct, frames.end());
    EXPECT_NE(direct, frames.begin());
    EXPECT_NE(direct + 1, frames.end());
}

// The lock as another program holds it: on the device, for one exchange.
class HeldPort {
  public:
    explicit HeldPort(const std::string& device)
        : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void Unlock() { ::flock(fd_, LOCK_UN); }
    int Pending() const {
        int count = 0;
        ::ioctl(fd_, FIONREAD, &count);
        return count;
    }

  private:
    int fd_;
};

TEST_F(MivractlController, AnotherProgramsExchangeMakesItWaitThenSayThePortIsBusy) {
    cp290sim::SimProcess sim({"--no-pacing"});
    HeldPort other(sim.path());
    ASSERT_TRUE(other.Lock());

    // Let go within the wait: the command goes ahead once the port is free.
    CtlRun waiting({"--port", sim.path(), "base-house"}, dir_);
    std::this_thread::sleep_for(1s);
    other.Unlock();
    const Outcome after = waiting.Finish();
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "CP290 Base Housecode = A\n");

    // Held past the wait: nothing is sent.
    ASSERT_TRUE(other.Lock());
    const Outcome busy = Ctl({"--port", sim.path(), "on", "A1"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(busy.err, "mivractl: Port busy\n");
}

TEST_F(MivractlController, MonitorBesideExchangesTakesNoReplyAndLosesNoReport) {
    // The first key report comes after four seconds, well after the first
    // exchanges; the direct command's report is part of its reply, which the
    // command hands on to the monitor once it has it whole.
    cp290sim::SimProcess sim(LoggedSim({"--clock-set", "--reports", "4"}));
    HeldPort other(sim.path());
    CtlRun monitor({"--port", sim.path(), "monitor"}, dir_);
    monitor.SetTimeout(15s);
    std::this_thread::sleep_for(200ms);

    // Two command-line programs at once, with the monitor reading all along.
    CtlRun on({"--port", sim.path(), "on", "C5"}, dir_);
    CtlRun time({"--port", sim.path(), "time"}, dir_);
    const Outcome onDone = on.Finish();
    const Outcome timeDone = time.Finish();
    EXPECT_EQ(onDone.status, 0) << onDone.err;
    EXPECT_EQ(timeDone.status, 0) << timeDone.err;
    EXPECT_EQ(timeDone.out.rfind("CP290 Control Unit time is 00:0", 0), 0u) << timeDone.out;

    // A key report waiting when an exchange takes the port is left to the
    // monitor, not discarded: hold the port until the report is all there.
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    while (!other.Lock()) std::this_thread::sleep_for(5ms);
    while (other.Pending() < 12 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(other.Pending(), 12) << "no key report came";
    CtlRun afterReport({"--port", sim.path(), "base-house"}, dir_);
    std::this_thread::sleep_for(100ms);
    other.Unlock();
    const Outcome baseHouse = afterReport.Finish();
    EXPECT_EQ(baseHouse.status, 0) << baseHouse.err;
    EXPECT_EQ(baseHouse.out, "CP290 Base Housecode = A\n");

    const Outcome printed = monitor.Finish(2);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find(" House code A Unit 1 On\n"), std::string::npos) << printed.out;
    const std::size_t c5 = printed.out.find(" House code C Unit 5 On\n");
    EXPECT_NE(c5, std::string::npos) << printed.out;
    EXPECT_EQ(printed.out.find(" House code C Unit 5", c5 + 1), std::string::npos)
        << "the on C5 report was printed twice";
}

// A program stopped (Ctrl+Z) while it waited for the port loses its place:
// the others' exchanges go on, and the monitor still prints every report.
TEST_F(MivractlController, AStoppedWaiterHoldsUpNeitherExchangesNorTheMonitor) {
    // The first report comes after the monitor has started.
    cp290sim::SimProcess sim(LoggedSim({"--clock-set", "--reports", "1.2"}));
    HeldPort other(sim.path());
    ASSERT_TRUE(other.Lock());
    CtlRun stopped({"--port", sim.path(), "time"}, dir_);
    std::this_thread::sleep_for(300ms);  // waiting for the port, and saying so
    ASSERT_TRUE(stopped.Signal(SIGSTOP));
    other.Unlock();

    CtlRun monitor({"--port", sim.path(), "monitor"}, dir_);
    monitor.SetTimeout(20s);
    for (int i = 0; i < 5; ++i) {
        const Outcome time = Ctl({"--port", sim.path(), "time"});
        EXPECT_EQ(time.status, 0) << time.err;
    }
    std::this_thread::sleep_for(1s);
    const std::string log = sim.logText();
    std::size_t sent = 0;
    for (std::size_t at = log.find("fault unsolicited report"); at != std::string::npos;
         at = log.find("fault unsolicited report", at + 1))
        ++sent;
    ASSERT_GE(sent, 3u);
    const Outcome printed = monitor.Finish(sent);
    EXPECT_GE(static_cast<std::size_t>(std::count(printed.out.begin(), printed.out.end(), '\n')),
              sent)
        << printed.out << printed.err;
    stopped.Signal(SIGCONT);
    stopped.Finish();
}

// Reports written nowhere are lost: the monitor stops at the first output
// error and says why.
TEST_F(MivractlController, MonitorStopsAtTheFirstOutputErrorWithItsReason) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    cp290sim::SimProcess sim(LoggedSim({"--reports", "0.3"}));
    const std::string mivractl = std::getenv("MIVRACTL") ? std::getenv("MIVRACTL") : "mivractl";
    const std::string line = "timeout 20 " + mivractl + " --port " + sim.path() +
                             " monitor >/dev/full 2>" + Path("err.txt");
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124: it went on writing until stopped";
    EXPECT_EQ(Read("err.txt"), "mivractl: cannot write the reports: No space left on device\n");
}

}  // namespace
