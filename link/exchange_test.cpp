#include "link/exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/frames.h"
#include "link/serial_port.h"
#include "settings/settings.h"
#include "tools/sim_process.h"

using cp290sim::SimProcess;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> reported;
void Record(std::string_view text) { reported.emplace_back(text); }

// Each test talks to its own simulated controller on a pseudo-terminal.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetReadTimeout(150ms);
        reported.clear();
        SetLinkReporter(&Record);
    }
    void TearDown() override {
        ClosePort();
        SetLinkReporter(nullptr);
        SetReadTimeout(DefaultReadTimeout);
    }
    static void OpenOn(const SimProcess& sim) {
        BaseComm = sim.path();
        OpenPort();
        ASSERT_TRUE(PortHandle.IsOpen()) << PortHandle.Error();
    }
    static std::vector<Byte> Reply() { return {ReplyBuffer.begin(), ReplyBuffer.begin() + ReplyLength}; }
    static Cp290Request Query(Byte command) {
        Cp290Request r;
        r.command = command;
        return r;
    }
};

TEST_F(ExchangeTest, FullRepliesArriveWhole) {
    SimProcess sim({"--no-pacing", "--clock-set", "--base-house", "K"});
    OpenOn(sim);

    Cp290Request clock;
    clock.hour = 13, clock.minute = 5, clock.clockDay = DayWednesday;
    SendCommand(clock, KindSetClock);
    EXPECT_EQ(Reply(), std::vector<Byte>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));

    SendCommand(Query(CommandQueryClock), KindQueryClock);
    ASSERT_EQ(ReplyLength, 12u);
    EXPECT_EQ(ReplyBuffer[7], 5);
    EXPECT_EQ(ReplyBuffer[8], 13);
    EXPECT_EQ(ReplyBuffer[9], DayWednesday);
    EXPECT_EQ(ReplyBuffer[10], HouseCode('K'));

    SendCommand(Query(CommandQueryEvents), KindQueryEvents);
    EXPECT_EQ(ReplyLength, 7u + 128u + 1u);  // all 128 events unset, then the checksum
    EXPECT_EQ(ReplyBuffer[ReplyLength], 0x20);  // past the reply: the fill
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExchangeTest, NoReplyLeavesSpacesAndIsReported) {
    SimProcess sim({"--no-pacing", "--silent"});
    OpenOn(sim);
    SendCommand(Query(CommandQueryClock), KindQueryClock);
    EXPECT_EQ(ReplyLength, 0u);
    for (std::size_t i = 0; i + 1 < ReplyBufferSize; ++i) ASSERT_EQ(ReplyBuffer[i], 0x20) << i;
    EXPECT_EQ(reported, std::vector<std::string>({"No reply from CP290\n"}));
}

TEST_F(ExchangeTest, ReplyCutShortKeepsWhatCame) {
    SimProcess sim({"--no-pacing", "--cut", "9"});
    OpenOn(sim);
    SendCommand(Query(CommandQueryClock), KindQueryClock);
    EXPECT_EQ(ReplyLength, 9u);
    EXPECT_EQ(ReplyBuffer[9], 0x20);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExchangeTest, StaleReportsAreDiscardedBeforeTheFrame) {
    // Reports that the unit sends on its own pile up between exchanges; left in
    // the queue they would shift every offset of the next reply.
    SimProcess sim({"--no-pacing", "--clock-set", "--reports", "0.05"});
    OpenOn(sim);
    std::this_thread::sleep_for(300ms);
    SendCommand(Query(CommandQueryClock), KindQueryClock);
    ASSERT_GE(ReplyLength, 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReplyBuffer[i], 0xFF);
    EXPECT_EQ(ReplyBuffer[6], 0x01);
    EXPECT_EQ(ReplyBuffer[10], HouseCode('A'));
    EXPECT_EQ(ReplyBuffer[11], Checksum(std::span(ReplyBuffer).subspan(7, 4)));
}

TEST_F(ExchangeTest, HangUpMidReplyEndsTheReadAtOnce) {
    SimProcess sim({"--no-pacing", "--hangup-after", "4"});
    OpenOn(sim);
    SetReadTimeout(5000ms);  // the hang-up, not the silence, must end the read
    const auto start = std::chrono::steady_clock::now();
    Cp290Request query = Query(CommandQueryEvents);
    const Frame frame = BuildFrame(query, KindQueryEvents);
    EXPECT_NE(Exchange(frame.View()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms);
    // A pseudo-terminal may drop what was still queued when its other end closed.
    EXPECT_LE(ReplyLength, 4u);
    // Later exchanges on the dead line do nothing harmful.
    SendCommand(query, KindQueryEvents);
    EXPECT_EQ(ReplyLength, 0u);
}

TEST_F(ExchangeTest, TimerKindsAreStoredAnsweredOrNot) {
    TimerTable = {};
    ClosePort();  // nothing connected at all
    Cp290Request set;
    set.command = 3, set.eventNumber = 37, set.mode = ModeNormal, set.days = DayMonday,
    set.hour = 18, set.minute = 30, set.unit = 3, set.houseLetter = {'B', 0},
    set.function = FunctionOn, set.level = 0;
    SendCommand(set, KindSetEvent);
    EXPECT_EQ(TimerTable[37], BuildTimerFrame(set, KindSetEvent));
    EXPECT_EQ(TimerTable[37].command, 3);

    Cp290Request clear;
    clear.command = 3, clear.eventNumber = 37, clear.mode = 0;
    SendCommand(clear, KindClearEvent);
    const TimerFrameBytes bytes = ToBytes(TimerTable[37]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF) << "sync byte " << i;
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[17], 0x28);
    EXPECT_EQ(bytes[18], 0x01);
    for (int i = 19; i < 28; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_FALSE(EventsChanged);
    EXPECT_EQ(reported.size(), 2u);  // each unanswered exchange said so
    TimerTable = {};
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
    SendCommand(frame, KindSendFrame);
    EXPECT_EQ(ReplyLength, 7u);
    const auto state = sim.state();
    ASSERT_EQ(state.events.count(127), 1u);
    EXPECT_EQ(state.events.at(127), (cp290sim::EventBytes{0x09, 0x7F, 23, 59, 0x00, 0x01, 0xC0, 0x05}));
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
    EXPECT_EQ(port.Error(), "No such file or directory");
    EXPECT_FALSE(port.Open("/dev/null"));  // not a serial device
    EXPECT_FALSE(port.Error().empty());
    EXPECT_FALSE(port.Write(std::vector<Byte>{1, 2}));
    std::array<Byte, 4> into{};
    EXPECT_EQ(port.Read(into, 10ms).end, ReadEnd::Error);
}

}  // namespace
