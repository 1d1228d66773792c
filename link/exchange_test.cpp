#include "link/exchange.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/frames.h"
#include "link/fresh_program_folder.h"
#include "link/link_wait.h"
#include "link/port_open_text.h"
#include "link/reply_shape.h"
#include "link/report_listening.h"
#include "link/serial_port.h"
#include "link/test_heard_reports.h"
#include "tools/sim_process.h"

using cp290sim::SimProcess;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> reported;
std::vector<ReportKind> reportedKinds;
void Record(ReportKind kind, std::string_view text) {
    reported.emplace_back(text);
    reportedKinds.push_back(kind);
}

// Each test talks to its own simulated controller on a pseudo-terminal.
class ExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetReadTimeout(link, 150ms);
        reported.clear();
        reportedKinds.clear();
        SetLinkReporter(link, &Record);
    }
    void OpenOn(const SimProcess& sim) {
        OpenPort(link, sim.path());
        ASSERT_TRUE(link.port.IsOpen()) << CannotOpenText(link.port);
    }
    std::vector<Byte> Reply() const {
        return {link.replyBuffer.begin(), link.replyBuffer.begin() + link.replyLength};
    }
    static Cp290Request Query(Byte command) {
        Cp290Request r;
        r.commandByte = command;
        return r;
    }

    ControllerLink link;
};

TEST_F(ExchangeTest, EachKindsReadEndsAtItsWholeReply) {
    SimProcess sim({"--no-pacing", "--clock-set", "--base-house", "K", "--line-delay", "100"});
    OpenOn(sim);
    // Waiting for the silence would take this long; a whole reply ends the read at once.
    SetReadTimeout(link, 3000ms);
    Cp290Request event;
    event.commandByte = CommandSetEvent, event.eventNumber = 5, event.mode = ModeNormal,
    event.days = DayEveryday, event.hour = 7, event.unit = 1, event.function = FunctionOn;
    Cp290Request clock;
    clock.hour = 13, clock.minute = 5, clock.clockDay = DayWednesday;
    Cp290Request direct;
    direct.commandByte = CommandDirect, direct.function = FunctionOn, direct.unit = 3;
    Cp290Request clear = event;
    clear.mode = 0;
    Cp290Request base;
    base.commandByte = CommandSetBaseHouse, base.houseLetter = {'K', 0};
    const struct {
        const char* what;
        Cp290Request request;
        CommandKind kind;
        std::size_t length;
    } cases[] = {
        {"set event", event, KindSetEvent, 7},
        {"events: event 5 set, 127 empty, the checksum", Query(CommandQueryEvents), KindQueryEvents,
         7 + 8 + 127 + 1},
        {"set clock", clock, KindSetClock, 7},
        {"query clock", Query(CommandQueryClock), KindQueryClock, 12},
        {"direct: acknowledgement and the unit's report", direct, KindDirect, 7 + 12},
        {"clear event", clear, KindClearEvent, 7},
        {"events: none set", Query(CommandQueryEvents), KindQueryEvents, 7 + 128 + 1},
        {"set base house", base, KindSetBaseHouse, 7},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ExchangeResult result = SendCommand(link, c.request, c.kind);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms) << c.what;
        EXPECT_EQ(result.end, ReplyEnd::Whole) << c.what;
        EXPECT_EQ(result.reply.size(), c.length) << c.what;
        EXPECT_EQ(link.replyLength, c.length) << c.what;
        EXPECT_EQ(result.reply.data(), link.replyBuffer.data()) << c.what;
        EXPECT_EQ(link.replyBuffer[link.replyLength], 0x20) << c.what;  // past the reply: the fill
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExchangeTest, RepliesOfAnotherShapeEndBySilence) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        CommandKind kind;
        std::size_t length;
    } cases[] = {
        {"nothing", {"--silent"}, KindQueryClock, 0},
        {"cut short", {"--cut", "9"}, KindQueryClock, 9},
        {"cut inside the sync run", {"--cut", "4"}, KindSetClock, 4},
        {"longer: the walk is shifted", {"--longer", "3"}, KindQueryEvents, 7 + 3 + 128 + 1},
        {"noise", {"--noise", "40"}, KindQueryClock, 40},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--no-pacing");
        SimProcess sim(args);
        OpenOn(sim);
        reported.clear();
        reportedKinds.clear();
        Cp290Request request =
            Query(c.kind == KindQueryEvents ? CommandQueryEvents : CommandQueryClock);
        const ExchangeResult result = SendCommand(link, request, c.kind);
        EXPECT_EQ(result.end, ReplyEnd::Silence) << c.what;
        EXPECT_EQ(result.reply.size(), c.length) << c.what;
        EXPECT_EQ(link.replyBuffer[c.length], 0x20) << c.what;
        // Only a reply of no bytes at all is reported by the link itself.
        EXPECT_EQ(reported, c.length == 0 ? std::vector<std::string>{"No reply from CP290\n"}
                                          : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(reportedKinds, c.length == 0 ? std::vector<ReportKind>{ReportKind::Failure}
                                               : std::vector<ReportKind>{})
            << c.what;
    }
}

TEST_F(ExchangeTest, StaleReportsAreDiscardedBeforeTheFrame) {
    // Reports that the unit sends on its own pile up between exchanges; left in
    // the queue they would shift every offset of the next reply.
    SimProcess sim({"--no-pacing", "--clock-set", "--reports", "0.05"});
    OpenOn(sim);
    std::this_thread::sleep_for(300ms);
    SendCommand(link, Query(CommandQueryClock), KindQueryClock);
    ASSERT_GE(link.replyLength, 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(link.replyBuffer[i], 0xFF);
    EXPECT_EQ(link.replyBuffer[6], 0x01);
    EXPECT_EQ(link.replyBuffer[10], HouseCode('A'));
    EXPECT_EQ(link.replyBuffer[11], Checksum(std::span(link.replyBuffer).subspan(7, 4)));
}

TEST_F(ExchangeTest, ReportsThatNeverStopEndEveryReadWithinTheBound) {
    // A key report every 0.3 s on the paced line leaves no second of silence.
    SimProcess sim({"--clock-set", "--reports", "0.3"});
    OpenOn(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    Cp290Request clock;
    clock.hour = 9, clock.minute = 41, clock.clockDay = DaySunday;
    Cp290Request direct;
    direct.commandByte = CommandDirect, direct.function = FunctionOff, direct.unit = 2;
    const struct {
        const char* what;
        Cp290Request request;
        CommandKind kind;
    } cases[] = {
        {"set clock", clock, KindSetClock},
        {"query clock", Query(CommandQueryClock), KindQueryClock},
        {"direct", direct, KindDirect},
    };
    for (const auto& c : cases) {
        const std::size_t frameBytes = BuildFrame(c.request, c.kind).length;
        const auto start = std::chrono::steady_clock::now();
        const ExchangeResult result = SendCommand(link, c.request, c.kind);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LE(took, ReplyBound(frameBytes, c.kind) + 300ms) << c.what;
        EXPECT_TRUE(result.end == ReplyEnd::Whole || result.end == ReplyEnd::Bound) << c.what;
        EXPECT_FALSE(result.reply.empty()) << c.what;
    }
}

// The controller's own reports at any moment, from a unit sending at a quarter
// of the line's rate to one faster than it: an acknowledgement or a clock is
// taken only when it is one, so the byte after a command that counted always
// starts something new (a report's rest would follow a report taken for it).
TEST_F(ExchangeTest, AReportIsNeverTakenForTheAnswerAtAnyRate) {
    Cp290Request clock;
    clock.hour = 9, clock.minute = 41, clock.clockDay = DaySunday;
    const struct {
        const char* rate;
        // Reports taking a third to a half of the line at that rate: more, and
        // a reply that reports keep cutting into outlasts the read's bound.
        const char* reports;
        int rounds;
    } cases[] = {{"0.25", "1.6-2.4", 12}, {"0.5", "0.8-1.2", 6}, {"1.3", "0.3", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SimProcess sim({"--clock-set", "--rate", c.rate, "--reports", c.reports});
        OpenOn(sim);
        SetReadTimeout(link, DefaultReadTimeout);
        for (int round = 0; round < c.rounds; ++round) {
            const bool setClock = round % 2 == 0;
            const CommandKind kind = setClock ? KindSetClock : KindQueryClock;
            const ExchangeResult result =
                SendCommand(link, setClock ? clock : Query(CommandQueryClock), kind);
            ASSERT_EQ(result.end, ReplyEnd::Whole)
                << round << " " << ::testing::PrintToString(Reply());
            ASSERT_EQ(link.replyLength, setClock ? 7u : 12u) << round;
            if (!setClock) {
                EXPECT_EQ(link.replyBuffer[8], 9) << "hour";
                EXPECT_EQ(link.replyBuffer[10], HouseCode('A')) << "base house";
            }
            std::array<Byte, 16> next{};
            LineResult after = link.port.ReadSome(std::span(next).first(1), 150ms);
            if (after.count > 0) {
                EXPECT_EQ(next[0], 0xFF) << "round " << round;
            }
            // The next round starts between reports: a report cut by the
            // discard before a frame is another matter than this one.
            const auto giveUp = std::chrono::steady_clock::now() + 4s;
            while (after.count > 0 && std::chrono::steady_clock::now() < giveUp)
                after = link.port.ReadSome(next, 130ms);
        }
        ClosePort(link);
    }
}

// A slow controller's report still coming in when a command takes the port,
// with no listener to read it: it is read away whole and handed on, never cut
// so that its rest stands where the reply should.
TEST_F(ExchangeTest, AReportComingInAtAQuarterOfTheRateIsNotCutByTheNextCommand) {
    SimProcess sim({"--clock-set", "--rate", "0.25", "--reports", "1.6-2.4"});
    OpenOn(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    Cp290Request clock;
    clock.hour = 9, clock.minute = 41, clock.clockDay = DaySunday;
    int answered = 0;
    for (int round = 0; round < 10; ++round) {
        // Commands start at every point of the reports' cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 170));
        const ExchangeResult result = SendCommand(link, clock, KindSetClock);
        answered += result.end == ReplyEnd::Whole && link.replyLength == 7 ? 1 : 0;
        EXPECT_EQ(result.end, ReplyEnd::Whole) << round << " " << ::testing::PrintToString(Reply());
    }
    EXPECT_EQ(answered, 10);
}

// A listener alone on the line of a controller that sends at a quarter of the
// line's rate: each report takes 800 ms, longer than a listener may hold the
// port while others wait for it, and is still heard whole.
TEST_F(ExchangeTest, AListenerHearsEveryReportOfAControllerAtAQuarterOfTheRate) {
    SimProcess::Options options;
    options.args = {"--rate", "0.25", "--reports", "1.2-1.6"};
    options.logFile = true;
    SimProcess sim(options);
    OpenOn(sim);
    HeardReportsLog heard(link);
    heard.ListenFor(6000ms);
    const std::string sentLog = sim.logText();
    heard.ListenFor(1500ms);
    ASSERT_GE(HeardReportsLog::SentIn(sentLog).size(), 3u) << sentLog;
    EXPECT_EQ(heard.NotHeard(sentLog), std::vector<std::string>{}) << sentLog << heard.HeardText();
}

TEST_F(ExchangeTest, HangUpMidReplyEndsTheReadAtOnce) {
    SimProcess sim({"--no-pacing", "--hangup-after", "4"});
    OpenOn(sim);
    SetReadTimeout(link, 5000ms);  // the hang-up, not the silence, must end the read
    const auto start = std::chrono::steady_clock::now();
    Cp290Request query = Query(CommandQueryEvents);
    const Frame frame = BuildFrame(query, KindQueryEvents);
    EXPECT_EQ(Exchange(link, frame.View(), KindQueryEvents).end, ReplyEnd::HangUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms);
    // A pseudo-terminal may drop what was still queued when its other end closed.
    EXPECT_LE(link.replyLength, 4u);
    // The port is closed for the next command to open again.
    EXPECT_FALSE(link.port.IsOpen());
    EXPECT_EQ(Exchange(link, frame.View(), KindQueryEvents).end, ReplyEnd::NoPort);
    EXPECT_EQ(link.replyLength, 0u);
}

TEST_F(ExchangeTest, ControllerStartedAgainIsAnsweredAtTheNextCommand) {
    char pattern[] = "/tmp/mivra-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string symlink = folder + "/cp290";
    const std::vector<std::string> args = {"--no-pacing", "--link", symlink};
    std::optional<SimProcess> sim(std::in_place, args);
    OpenPort(link, symlink);
    ASSERT_TRUE(link.port.IsOpen()) << CannotOpenText(link.port);
    EXPECT_EQ(SendCommand(link, Query(CommandQueryClock), KindQueryClock).end, ReplyEnd::Whole);

    sim.reset();  // stopped: its pseudo-terminal and the symbolic link go away
    // The port that hung up is opened again before the frame: the symbolic link is gone.
    EXPECT_EQ(SendCommand(link, Query(CommandQueryClock), KindQueryClock).end, ReplyEnd::NoPort);
    const std::string cannotOpen = "Cannot open " + symlink + ": No such file or directory\n";
    EXPECT_EQ(reported, std::vector<std::string>({cannotOpen}));
    EXPECT_EQ(reportedKinds, std::vector<ReportKind>({ReportKind::PortNotOpened}));

    sim.emplace(args);  // started again on a new pseudo-terminal behind the same symbolic link
    const ExchangeResult again = SendCommand(link, Query(CommandQueryClock), KindQueryClock);
    EXPECT_EQ(again.end, ReplyEnd::Whole);
    EXPECT_EQ(again.reply.size(), 12u);

    // Gone and back while the program was idle: the very next command is answered.
    sim.reset();
    sim.emplace(args);
    EXPECT_TRUE(link.port.IsOpen());  // still the old, hung-up line
    const ExchangeResult first = SendCommand(link, Query(CommandQueryClock), KindQueryClock);
    EXPECT_EQ(first.end, ReplyEnd::Whole);
    EXPECT_EQ(first.reply.size(), 12u);
    EXPECT_EQ(reported.size(), 1u);
    sim.reset();
    ClosePort(link);
    std::filesystem::remove_all(folder);
}

TEST_F(ExchangeTest, WaitHookHearsTheReadAndOneDonePerCommand) {
    SimProcess sim(std::vector<std::string>{});  // paced: the clock reply takes 0.2 s
    OpenOn(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    static std::vector<std::pair<std::chrono::steady_clock::time_point, LinkProgress>> calls;
    calls.clear();
    SetLinkWaitHook(link, [](const LinkProgress& p) {
        calls.emplace_back(std::chrono::steady_clock::now(), p);
    });
    const auto start = std::chrono::steady_clock::now();
    SendCommand(link, Query(CommandQueryClock), KindQueryClock);
    const auto end = std::chrono::steady_clock::now();
    SetLinkWaitHook(link, nullptr);

    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().second.stage, LinkProgress::Stage::Done);
    std::size_t done = 0;
    auto last = start;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const LinkProgress& p = calls[i].second;
        EXPECT_EQ(p.stage, LinkProgress::Stage::Waiting) << i;
        EXPECT_EQ(p.unit, LinkProgress::Unit::Bytes) << i;
        EXPECT_EQ(p.whole, 12u) << i;
        EXPECT_GE(p.done, done) << i;
        done = p.done;
        // Generous: the read polls in slices of 20 ms and never waits for the whole reply.
        EXPECT_LT(calls[i].first - last, 200ms) << i;
        last = calls[i].first;
    }
    EXPECT_LT(end - last, 200ms);
    EXPECT_GE(done, 11u);  // the hook saw the reply come in
}

TEST_F(ExchangeTest, TimerKindsAreStoredAnsweredOrNot) {
    OpenPort(link, "/dev/no-such-cp290");  // nothing connected at all
    ASSERT_FALSE(link.port.IsOpen());
    TimerTableImage table{};
    Cp290Request set;
    set.commandByte = 3, set.eventNumber = 37, set.mode = ModeNormal, set.days = DayMonday,
    set.hour = 18, set.minute = 30, set.unit = 3, set.houseLetter = {'B', 0},
    set.function = FunctionOn, set.level = 0;
    EXPECT_EQ(SendCommand(link, set, KindSetEvent, &table).end, ReplyEnd::NoPort);
    EXPECT_EQ(table[37], BuildTimerFrame(set, KindSetEvent));
    EXPECT_EQ(table[37].command, 3);

    Cp290Request clear;
    clear.commandByte = 3, clear.eventNumber = 37, clear.mode = 0;
    SendCommand(link, clear, KindClearEvent, &table);
    const TimerFrameBytes bytes = ToBytes(table[37]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF) << "sync byte " << i;
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[17], 0x28);
    EXPECT_EQ(bytes[18], 0x01);
    for (int i = 19; i < 28; ++i) EXPECT_EQ(bytes[i], 0) << i;
    // Each command tried the port again, by the name it was opened by, and said
    // why it could not.
    const std::string text = "Cannot open /dev/no-such-cp290: No such file or directory\n";
    EXPECT_EQ(reported, std::vector<std::string>({text, text}));
    EXPECT_EQ(reportedKinds, std::vector<ReportKind>(2, ReportKind::PortNotOpened));
}

TEST_F(ExchangeTest, SentFrameGoesOutByteForByte) {
    SimProcess sim(SimProcess::Options{{"--no-pacing"}, true, false, {}, 5000ms});
    OpenOn(sim);
    TimerFrame frame{};
    frame.sync.fill(0xFF);
    frame.command = 3;
    frame.addressLow = 0xF8;
    frame.addressHigh = 0x03;
    frame.event = {ModeSecurity, DayEveryday, 23, 59, 0x00, 0x01, HouseCode('P'), 0x05};
    frame.checksum = EventChecksum(frame.event);
    const ExchangeResult result = SendCommand(link, frame, KindSendFrame);
    EXPECT_EQ(result.end, ReplyEnd::Whole);
    EXPECT_EQ(link.replyLength, 7u);
    const auto state = sim.state();
    ASSERT_EQ(state.events.count(127), 1u);
    EXPECT_EQ(state.events.at(127),
              (cp290sim::EventBytes{0x09, 0x7F, 23, 59, 0x00, 0x01, 0xC0, 0x05}));
}

// Between the frames of a run the port stays this program's, as the next
// frame's sync bytes are already on the line; a run whose next frame does not
// follow lets it go.
TEST_F(ExchangeTest, ARunOfFramesKeepsThePortOnlyForItsNextFrame) {
    SimProcess::Options options;
    options.stateFile = true;
    SimProcess sim(options);
    OpenOn(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    SerialPort other;
    ASSERT_TRUE(other.Open(sim.path()));
    const auto eventFrame = [](int event) {
        return SetEventEntry(event, {ModeNormal, DayEveryday, 7, static_cast<Byte>(event), 0x00,
                                     0x01, HouseCode('A'), 0x02});
    };
    const auto otherMayLock = [&other] {
        const bool locked = other.TryLock();
        if (locked) other.Unlock();
        return locked;
    };
    {
        FrameRun run;
        run.nextFollows = true;
        EXPECT_EQ(SendCommand(link, eventFrame(1), KindSendFrame, &run).end, ReplyEnd::Whole);
        EXPECT_FALSE(otherMayLock()) << "kept for the next frame";
        run.nextFollows = false;
        EXPECT_EQ(SendCommand(link, eventFrame(2), KindSendFrame, &run).end, ReplyEnd::Whole);
        EXPECT_TRUE(otherMayLock()) << "the last frame lets it go";
        run.nextFollows = true;
        EXPECT_EQ(SendCommand(link, eventFrame(3), KindSendFrame, &run).end, ReplyEnd::Whole);
        EXPECT_FALSE(otherMayLock());
    }
    EXPECT_TRUE(otherMayLock()) << "a run that ends before its next frame lets it go";
    // The sync bytes sent for the frame that never came are only a longer
    // sync run to the controller: the next command is answered as ever.
    EXPECT_EQ(SendCommand(link, eventFrame(4), KindSendFrame).end, ReplyEnd::Whole);
    EXPECT_EQ(sim.state().events.size(), 4u);

    // A run beside a program that says it waits for the port lets it go after
    // each frame: MivractlController.ACommandDuringALongDownloadGetsItsTurn.
}

TEST(SerialPort, PortNames) {
    const struct {
        const char* name;
        const char* device;
    } cases[] = {{"COM1", "/dev/ttyS0"},
                 {"COM4", "/dev/ttyS3"},
                 {"/dev/ttyUSB0", "/dev/ttyUSB0"},
                 {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/serial/by-id/usb-FTDI-if00-port0"},
                 {"ttyACM0", "/dev/ttyACM0"},
                 {"COM9", "/dev/COM9"}};
    for (const auto& c : cases) EXPECT_EQ(DeviceForPortName(c.name), c.device) << c.name;
}

TEST(SerialPort, FailedOpenKeepsTheReason) {
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/no-such-cp290"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Device(), "/dev/no-such-cp290");
    EXPECT_EQ(port.OpenError(), (PortOpenError{PortOpenError::Kind::System, ENOENT}));
    EXPECT_FALSE(port.Open("/dev/null"));
    EXPECT_EQ(port.OpenError().kind, PortOpenError::Kind::NotASerialDevice);
    EXPECT_EQ(port.WriteSome(std::vector<Byte>{1, 2}, 10ms).end, LineEnd::Error);
    std::array<Byte, 4> into{};
    EXPECT_EQ(port.ReadSome(into, 10ms).end, LineEnd::Error);
}

}  // namespace

// Console keys pressed while this program's own direct commands run, on the
// paced line: before, between the frame's bytes, inside and right behind the
// reply. Its own listener hears each of them once, wherever it came.
TEST_F(ExchangeTest, EveryKeyReachesTheProgramsOwnListenerAroundItsCommands) {
    SimProcess::Options options;
    options.args = {"--clock-set", "--reports", "0.3-0.6"};
    options.logFile = true;
    SimProcess sim(options);
    OpenOn(sim);
    SetReadTimeout(link, DefaultReadTimeout);
    HeardReportsLog heard(link);
    heard.ListenFor(300ms);
    ASSERT_EQ(heard.RelayError(), "");
    // The keys are all of house A; the commands go to house B, so that no key's
    // report is byte for byte the command's own answer, which no program could
    // tell apart from it.
    Cp290Request direct;
    direct.commandByte = CommandDirect, direct.unit = 2;
    direct.houseLetter = {'B', 0};
    for (int i = 0; i < 16; ++i) {
        direct.function = i % 2 == 0 ? FunctionOn : FunctionOff;
        EXPECT_EQ(SendCommand(link, direct, KindDirect).end, ReplyEnd::Whole) << i;
        heard.ListenFor(100ms);
    }
    const std::string sentBefore = sim.logText();
    heard.ListenFor(1500ms);
    ASSERT_FALSE(HeardReportsLog::SentIn(sentBefore).empty());
    EXPECT_EQ(heard.NotHeard(sentBefore), std::vector<std::string>{})
        << sim.logText() << heard.HeardText();
}
