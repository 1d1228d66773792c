// End-to-end tests: the real cp290-sim on its pseudo-terminal, driven through
// the slave side as the program's serial port would be.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cp290_test_frames.h"
#include "sim_port.h"
#include "sim_process.h"

namespace cp290sim {
namespace {

using namespace std::chrono_literals;
using namespace testframes;
namespace fs = std::filesystem;

// Generous, so a slow machine never fails a test; nothing waits this long
// unless something is broken.
constexpr auto kReplyTimeout = 5s;
// How long a test listens to be sure that nothing (more) arrives.
constexpr auto kQuietWindow = 400ms;

// Records are eight bytes long because eventFrame() addresses a slot at slot * 8: slot 37 becomes
// 296, sent as 28 01, and slot 127 becomes 1016, sent as F8 03.
const Bytes kEvent0 = {0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02};
const Bytes kEvent37 = {0x08, 0x1F, 0x17, 0x1E, 0x00, 0x01, 0xE0, 0x03};
const Bytes kEvent127 = {0x02, 0x40, 0x00, 0x05, 0x40, 0x40, 0x10, 0x75};

// The events reply for slots 0 and 127 set, and 37 if `with37`.
Bytes eventsReply(std::uint8_t status, bool with37) {
    // A used slot goes out as its eight bytes and an empty one as a single FF, so the length
    // varies: 8 + 36 + 8 + 89 + 8 = 149 bytes with slot 37 set, 142 without. The runs of 36 and 89
    // are slots 1 to 36 and 38 to 126.
    Bytes entries =
        kEvent0 + Bytes(36, 0xFF) + (with37 ? kEvent37 : Bytes{0xFF}) + Bytes(89, 0xFF) + kEvent127;
    // The checksum covers the entries alone, not the header.
    return replyHeader(status) + entries + Bytes{sumOf(entries)};
}

// The sum of 128 bytes of FF is 7F80, hence the closing 80. The whole reply is 7 + 128 + 1 = 136
// bytes.
Bytes emptyEventsReply(std::uint8_t status) {
    return replyHeader(status) + Bytes(128, 0xFF) + Bytes{0x80};
}

// Tests that read the state or the log start through this, since statePath() and logText() throw
// std::logic_error on a simulator started without the files.
SimProcess::Options withFiles(std::vector<std::string> args) {
    SimProcess::Options options;
    options.args = std::move(args);
    options.stateFile = true;
    options.logFile = true;
    return options;
}

// Lives as long as the test body that declares it, so the directory goes before TearDown() stops
// the simulators. Checks on a link inside it therefore belong in the body, after the simulator has
// ended.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "cp290-sim-test-XXXXXX").string();
        // mkdtemp() overwrites the six X's in place, so it needs the string's own buffer; pattern
        // holds the real name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Starts simulators for a test and, at its end, stops them and checks they
// exit cleanly: a sanitizer finding inside the simulator shows as a non-zero
// exit code.
class Cp290Sim : public ::testing::Test {
  protected:
    // The returned reference survives later calls: the vector may move its pointers when it grows,
    // but not the simulators they own.
    SimProcess& start(SimProcess::Options options) {
        sims_.push_back(std::make_unique<SimProcess>(std::move(options)));
        return *sims_.back();
    }
    SimProcess& start(std::vector<std::string> args) {
        SimProcess::Options options;
        options.args = std::move(args);
        return start(std::move(options));
    }

    // This also reaches simulators that a test has already stopped or seen exit, so stop() has to
    // report exit code 0 again when it is repeated.
    void TearDown() override {
        for (const auto& sim : sims_) EXPECT_EQ(sim->stop(), 0) << "simulator exit code";
    }

  private:
    std::vector<std::unique_ptr<SimProcess>> sims_;
};

// With an empty `send` the step only waits for more bytes, which is how a report that follows an
// acknowledgement is checked.
struct Step {
    const char* what;
    Bytes send;
    Bytes expect;
};

// Reads exactly as many bytes as the step expects. Surplus bytes therefore show up in the next
// step, and after the last one only if the test goes on listening.
void runSteps(SimPort& port, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        port.write(step.send);
        EXPECT_EQ(port.read(step.expect.size(), kReplyTimeout), step.expect);
    }
}

// The status byte turns from 0 to 1 with the clock frame and stays 1. Clock replies carry minute,
// hour, day and base house: 13:45 comes back as 2D 0D 04 60, and 2D + 0D + 04 + 60 = 9E. Changing
// the base house keeps the clock but empties the event slots.
TEST_F(Cp290Sim, AnswersEachCommandExactly) {
    SimProcess& sim = start(withFiles({"--no-pacing"}));
    SimPort port(sim.path());
    runSteps(port, {
                       {"clock before it is set", requestClockFrame(),
                        replyHeader(0) + Bytes{0x00, 0x00, 0x01, 0x60, 0x61}},
                       {"set clock", clockFrame(13, 45, 0x04), replyHeader(1)},
                       {"clock after set", requestClockFrame(),
                        replyHeader(1) + Bytes{0x2D, 0x0D, 0x04, 0x60, 0x9E}},
                       {"no events yet", requestEventsFrame(), emptyEventsReply(1)},
                       {"set event 0", eventFrame(0, kEvent0), replyHeader(1)},
                       {"set event 37", eventFrame(37, kEvent37), replyHeader(1)},
                       {"set event 127", eventFrame(127, kEvent127), replyHeader(1)},
                       {"three events", requestEventsFrame(), eventsReply(1, true)},
                       {"clear event 37", eventFrame(37, Bytes(8, 0x00)), replyHeader(1)},
                       {"two events", requestEventsFrame(), eventsReply(1, false)},
                       {"base house G", baseHouseFrame(0x50), replyHeader(1)},
                       {"clock shows base house", requestClockFrame(),
                        replyHeader(1) + Bytes{0x2D, 0x0D, 0x04, 0x50, 0x8E}},
                       {"base house cleared the events", requestEventsFrame(), emptyEventsReply(1)},
                   });
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
    // The 0x00 after the base house is part of that frame, not a fault.
    EXPECT_EQ(sim.logText().find("bad frame"), std::string::npos) << sim.logText();
}

// A report's first byte joins the house code with the function: house 60 and function 2 give 62,
// while 75 for house 20 gives 25, so the dim level 7 is not reported. The last byte before the
// checksum is the base house, E0 for B. In the unit bytes 80 is unit 1 or 9 and 01 is unit 8 or
// 16.
TEST_F(Cp290Sim, DirectCommandIsAcknowledgedThenReportedAndRecorded) {
    SimProcess& sim = start(withFiles({"--no-pacing", "--line-delay", "150", "--base-house", "B"}));
    const SimState initial = sim.state();
    EXPECT_FALSE(initial.clockSet);
    EXPECT_EQ(initial.baseHouse, 'B');
    EXPECT_TRUE(initial.modules.empty());

    SimPort port(sim.path());
    runSteps(
        port,
        {
            {"A1 and A9 on", directFrame(0x02, 0x60, 0x80, 0x80), replyHeader(0)},
            {"report of A1 and A9 on", {}, replyHeader(0) + Bytes{0x62, 0x80, 0x80, 0xE0, 0x42}},
            {"C16 dim to 7", directFrame(0x75, 0x20, 0x01, 0x00), replyHeader(0)},
            {"report of C16 dim", {}, replyHeader(0) + Bytes{0x25, 0x01, 0x00, 0xE0, 0x06}},
            {"A9 off", directFrame(0x03, 0x60, 0x80, 0x00), replyHeader(0)},
            {"report of A9 off", {}, replyHeader(0) + Bytes{0x63, 0x80, 0x00, 0xE0, 0xC3}},
        });
    // A1 stays on because the off command names unit 9 alone. C16 holds the level 7 from the high
    // half of 75, which only the state file can show.
    const std::map<ModuleAddress, ModuleState> expected = {
        {{'A', 1}, {true, 0}}, {{'A', 9}, {false, 0}}, {{'C', 16}, {true, 7}}};
    EXPECT_EQ(sim.state().modules, expected) << sim.stateText();
}

TEST_F(Cp290Sim, StartsFromTimerFileAndOptions) {
    TempDir dir;
    const fs::path timerFile = dir.path() / "events.tmr";
    {
        // The enclosing block closes the stream, which flushes it, before the simulator opens the
        // file.
        std::ofstream out(timerFile, std::ios::binary);
        for (int slot = 0; slot < 40; ++slot) {
            const bool set = slot == 0 || slot == 37;
            // Unset slots also get real event data and a good checksum, so a loader that ignored
            // the command byte would show events in them.
            const Bytes record = eventFrame(slot, slot == 37 ? kEvent37 : kEvent0);
            Bytes written = record;
            // Index 16 is the command byte, right after the sixteen sync bytes that eventFrame()
            // puts first.
            if (!set) written[16] = 0x00;  // not a timer-event record
            out.write(reinterpret_cast<const char*>(written.data()),
                      static_cast<std::streamsize>(written.size()));
        }
    }
    SimProcess& sim =
        start({"--no-pacing", "--events", timerFile.string(), "--clock-set", "--base-house", "G"});
    SimPort port(sim.path());
    // The last 90 empty slots are 38 and 39, present in the file but marked as something else, and
    // 40 to 127, for which it has no record.
    Bytes entries = kEvent0 + Bytes(36, 0xFF) + kEvent37 + Bytes(90, 0xFF);
    runSteps(port, {
                       {"preloaded events", requestEventsFrame(),
                        replyHeader(1) + entries + Bytes{sumOf(entries)}},
                       {"clock already set, base house G", requestClockFrame(),
                        replyHeader(1) + Bytes{0x00, 0x00, 0x01, 0x50, 0x51}},
                   });
}

TEST_F(Cp290Sim, SurvivesBadFramesAndKeepsAnswering) {
    // The out-of-range clock and the odd address carry correct checksums, so only a check of the
    // values can reject them. If the truncated direct command takes its missing bytes from the
    // sync run that follows, 05 + FF + FF + FF ends in 02 and cannot match the next FF.
    const std::vector<std::pair<const char*, Bytes>> badInputs = {
        {"bad checksum", syncRun() + Bytes{1, 0x02, 0x60, 0x80, 0x80, 0x00}},
        {"unknown command", syncRun() + Bytes{0x09}},
        {"short sync run", syncRun(3) + Bytes{4}},
        {"stray bytes", Bytes{0x12, 0x34, 0x00, 0x56}},
        {"clock out of range", clockFrame(25, 0, 0x01)},
        {"event address between slots", withSum(syncRun() + Bytes{3, 0x03, 0x00}, kEvent0)},
        {"truncated frame before a retry", syncRun() + Bytes{1, 0x05}},
    };
    SimProcess& sim = start(withFiles({"--no-pacing"}));
    SimPort port(sim.path());
    for (const auto& [what, input] : badInputs) {
        SCOPED_TRACE(what);
        port.write(input);
        port.write(requestClockFrame());
        // Nothing answers the bad input, so the first bytes back are the clock reply.
        EXPECT_EQ(port.read(12, kReplyTimeout),
                  (replyHeader(0) + Bytes{0x00, 0x00, 0x01, 0x60, 0x61}));
    }
    const std::string log = sim.logText();
    for (const char* reason :
         {"checksum", "unknown command", "too short", "stray", "hour", "address"}) {
        EXPECT_NE(log.find(reason), std::string::npos) << reason << " not logged:\n" << log;
    }
}

TEST_F(Cp290Sim, FrameLeftUnfinishedIsDroppedAfterAPause) {
    SimProcess& sim = start(withFiles({"--no-pacing"}));
    SimPort port(sim.path());
    // Were it still waiting, the retry's sync bytes would complete this direct
    // command with a valid checksum (02 + FF + FF + FF = FF) and it would be answered.
    port.write(syncRun() + Bytes{1, 0x02});
    std::this_thread::sleep_for(3s);  // longer than the simulator waits for the rest
    port.write(requestClockFrame());
    // An acknowledgement would start with the same seven bytes as this reply, so the five bytes
    // after them are what tells the two apart.
    EXPECT_EQ(port.read(12, kReplyTimeout), (replyHeader(0) + Bytes{0x00, 0x00, 0x01, 0x60, 0x61}));
    EXPECT_NE(sim.logText().find("incomplete frame"), std::string::npos) << sim.logText();
}

TEST_F(Cp290Sim, PortCanBeClosedAndReopened) {
    SimProcess& sim = start({"--no-pacing"});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The port is destroyed at the end of each round, so the next round opens the same path
        // anew on a simulator that has kept running.
        SimPort port(sim.path());
        port.write(requestClockFrame());
        EXPECT_EQ(port.read(12, kReplyTimeout).size(), 12u);
    }
}

TEST_F(Cp290Sim, PacedRepliesArriveWholeAndInOrder) {
    // A bare {} would fit both overloads of start(), so the empty argument list is spelled out.
    // Without --no-pacing the line runs at its real speed.
    SimProcess& sim = start(std::vector<std::string>{});
    SimPort port(sim.path());
    port.write(requestEventsFrame());
    // A second request while the 136-byte reply is still going out queues behind it.
    Bytes got = port.read(20, 10s);
    port.write(requestClockFrame());
    // Usually asks for the remaining 128 of 148 bytes. At 60 bytes a second both replies take
    // about 2.5 s.
    got = got + port.read(136 + 12 - got.size(), 20s);
    EXPECT_EQ(got, (emptyEventsReply(0) + replyHeader(0) + Bytes{0x00, 0x00, 0x01, 0x60, 0x61}));
}

TEST_F(Cp290Sim, PacedLineTakesTheProgramsBytesAt600Baud) {
    // The unit answers a frame only once its last byte has crossed the line:
    // 28 bytes of a timer event take 0.47 s, the acknowledgement 0.12 s more.
    SimProcess& sim = start(std::vector<std::string>{});
    SimPort port(sim.path());
    // Taken before the write, so the time covers both directions. From here on the name hides the
    // fixture's start().
    const auto start = std::chrono::steady_clock::now();
    port.write(eventFrame(5, kEvent37));
    EXPECT_EQ(port.read(7, kReplyTimeout), replyHeader(0));
    // 35 bytes at 60 a second take 583 ms, less 20 ms of tolerance. There is only a lower bound,
    // so a slow machine cannot fail this.
    EXPECT_GE(std::chrono::steady_clock::now() - start, (28 + 7) * 1000ms / 60 - 20ms);
}

TEST_F(Cp290Sim, LinkPointsAtPortUntilStopped) {
    TempDir dir;
    const fs::path link = dir.path() / "cp290";
    fs::create_symlink("/nonexistent", link);  // a stale link is replaced
    SimProcess& sim = start({"--no-pacing", "--link", link.string()});
    // Nothing waits between start() and this check, so the link has to be in place by the time the
    // simulator has reported its port.
    EXPECT_EQ(fs::read_symlink(link), sim.path());
    {
        SimPort port(link.string());
        port.write(requestClockFrame());
        EXPECT_EQ(port.read(12, kReplyTimeout).size(), 12u);
    }
    // Stopped here rather than in TearDown(), because the link's removal has to be checked while
    // the directory still exists.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(fs::is_symlink(link));
}

TEST_F(Cp290Sim, CutStopsEveryReplyShort) {
    SimProcess& sim = start({"--no-pacing", "--cut", "3", "--line-delay", "50"});
    SimPort port(sim.path());
    port.write(requestClockFrame());
    // Three bytes fall within the six FF bytes of the header, so the program sees sync bytes but
    // no status.
    EXPECT_EQ(port.read(3, kReplyTimeout), Bytes(3, 0xFF));
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
    // Three bytes of the acknowledgement and three of the report make the six read below.
    port.write(directFrame(0x02, 0x60, 0x00, 0x80));
    // Both the acknowledgement and the later report are cut.
    EXPECT_EQ(port.read(6, kReplyTimeout), Bytes(6, 0xFF));
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
}

// Replies are recognised by their leading FF bytes, so noise without FF cannot be taken for the
// start of one.
TEST_F(Cp290Sim, NoiseReplacesRepliesWithoutSyncBytes) {
    SimProcess& sim = start({"--no-pacing", "--noise", "40"});
    SimPort port(sim.path());
    port.write(requestClockFrame());
    const Bytes got = port.read(40, kReplyTimeout);
    EXPECT_EQ(got.size(), 40u);
    for (std::uint8_t b : got) EXPECT_NE(b, 0xFF);
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
}

TEST_F(Cp290Sim, SilentUnitNeverAnswersButLogs) {
    SimProcess& sim = start(withFiles({"--no-pacing", "--silent"}));
    SimPort port(sim.path());
    port.write(directFrame(0x02, 0x60, 0x00, 0x80));
    port.write(requestClockFrame());
    // The wait also gives the simulator time to handle both frames before its log and state are
    // read.
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
    const std::string log = sim.logText();
    EXPECT_NE(log.find("frame request-clock"), std::string::npos) << log;
    EXPECT_NE(log.find("fault silent"), std::string::npos) << log;
    EXPECT_TRUE(sim.state().modules.empty()) << "a silent unit does not act on commands";
}

TEST_F(Cp290Sim, SilentAfterAnswersOnlyTheFirstFrames) {
    SimProcess& sim = start({"--no-pacing", "--silent-after", "2"});
    SimPort port(sim.path());
    // The two permitted frames are a clock setting and a request. The reply for 8:00 sums to 00 +
    // 08 + 01 + 60 = 69.
    runSteps(port, {{"first", clockFrame(8, 0, 0x01), replyHeader(1)},
                    {"second", requestClockFrame(), replyHeader(1) + Bytes{0, 8, 1, 0x60, 0x69}}});
    port.write(requestClockFrame());
    EXPECT_TRUE(port.readFor(kQuietWindow).empty());
}

// The fault ends the whole simulator, not just the line: it must exit by itself with code 0 and
// take its link with it.
TEST_F(Cp290Sim, HangupAfterBytesOfFirstReply) {
    TempDir dir;
    const fs::path link = dir.path() / "cp290";
    SimProcess& sim = start({"--no-pacing", "--hangup-after", "3", "--link", link.string()});
    SimPort port(sim.path());
    port.write(requestClockFrame());
    EXPECT_EQ(port.read(3, kReplyTimeout), Bytes(3, 0xFF));
    EXPECT_TRUE(port.waitForHangup(kReplyTimeout));
    EXPECT_EQ(sim.waitForExit(kReplyTimeout), 0);
    EXPECT_FALSE(fs::is_symlink(link));
}

TEST_F(Cp290Sim, UnsolicitedReportsArriveUnasked) {
    // The test sends nothing, so whatever arrives was started by the simulator. --clock-set
    // explains the status 1 checked below.
    SimProcess& sim = start(withFiles({"--no-pacing", "--reports", "0.2", "--clock-set"}));
    SimPort port(sim.path());
    const Bytes report = port.read(12, kReplyTimeout);
    // Fatal on a short read, because the checks below index up to byte 11.
    ASSERT_EQ(report.size(), 12u);
    EXPECT_EQ(Bytes(report.begin(), report.begin() + 7), replyHeader(1));
    EXPECT_EQ(report[7] & 0xF0, 0x60) << "a module of base house A";
    EXPECT_EQ(report[10], 0x60);
    // The sum covers bytes 7 to 10, the four between the header and the checksum.
    EXPECT_EQ(report[11], sumOf(Bytes(report.begin() + 7, report.begin() + 11)));
    EXPECT_FALSE(sim.state().modules.empty()) << sim.stateText();
}

// Ordinary system programs stand in for a simulator that exits, prints something else or hangs, to
// check that the constructor throws with a message naming the cause.
TEST(SimProcess, StartFailsLoudlyWhenNoPtyPathIsPrinted) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* messagePart;
    };
    const Case cases[] = {
        {"/bin/true", {}, "exited with code 0"},
        {"/bin/false", {}, "exited with code 1"},
        {"/bin/echo", {"hello"}, "printed \"hello\""},
        {"/bin/sleep", {"30"}, "did not print its pty path within 300 ms"},
        {"/nonexistent/cp290-sim",
         {},
         "cannot run /nonexistent/cp290-sim: No such file or directory"},
    };
    for (const Case& c : cases) {
        SimProcess::Options options;
        options.simPath = c.program;
        options.args = c.args;
        // Only the sleep case runs into this limit. Its expected message quotes the 300 ms, so the
        // two change together.
        options.startTimeout = 300ms;
        try {
            SimProcess sim(options);
            ADD_FAILURE() << c.program << " was taken for a simulator";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos)
                << c.program << ": " << e.what();
        }
    }
}

// simPath keeps its default here, so it is the real simulator that turns down the option.
TEST(SimProcess, SimulatorRefusingItsArgumentsIsReported) {
    SimProcess::Options options;
    options.args = {"--no-such-option"};
    EXPECT_THROW(SimProcess sim(options), std::runtime_error);
}

TEST_F(Cp290Sim, FilesAreOnlyThereWhenAskedFor) {
    SimProcess& plain = start(std::vector<std::string>{"--no-pacing"});
    EXPECT_THROW(plain.statePath(), std::logic_error);
    EXPECT_THROW(plain.logText(), std::logic_error);

    SimProcess& withBoth = start(withFiles({"--no-pacing"}));
    EXPECT_TRUE(fs::exists(withBoth.statePath()));
    EXPECT_NE(withBoth.logText().find("listening on " + withBoth.path()), std::string::npos);

    fs::path dir;
    {
        // Created outside the fixture, which would keep it alive until TearDown(), because the
        // test needs to see what its destructor removes.
        SimProcess scoped(withFiles({"--no-pacing"}));
        dir = fs::path(scoped.statePath()).parent_path();
        EXPECT_TRUE(fs::exists(dir));
    }
    EXPECT_FALSE(fs::exists(dir)) << "the temporary directory outlived its SimProcess";
}

}  // namespace
}  // namespace cp290sim
