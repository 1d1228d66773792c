/*
 * Checks the running clock and the controller's exact reply bytes. Helpers build command frames as
 * the parser would hand them over, without the checksum, and build the start of the expected
 * reply. Times are given relative to a fixed start, so nothing depends on the real clock. The
 * controller keeps state between calls, so the order of calls within a test matters: later replies
 * and snapshots reflect earlier commands.
 */
#include "cp290_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace cp290sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using TimePoint = Controller::TimePoint;

const TimePoint kStart{};

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Expected replies open with six 0xFF sync bytes and the status: 0 before the clock is set, 1
// after.
Bytes header(std::uint8_t status) {
    return cat(Bytes(6, 0xFF), {status});
}

Frame frameOf(Command command, Bytes body = {}) {
    return Frame{command, std::move(body), {}};
}
Frame setClock(int hour, int minute, std::uint8_t day) {
    return frameOf(Command::SetClock,
                   {static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour), day});
}
Frame setEvent(int slot, const Bytes& event) {
    // Slot 37 gives address 296, 0x0128, sent as 0x28 then 0x01.
    const int address = slot * 8;
    return frameOf(Command::TimerEvent, cat({static_cast<std::uint8_t>(address & 0xFF),
                                             static_cast<std::uint8_t>(address >> 8)},
                                            event));
}

struct ClockCase {
    int hour, minute;
    std::uint8_t day;
    std::chrono::seconds elapsed;
    ClockReading expected;
};

TEST(RunningClock, AdvancesWithTimeAndRollsOverDays) {
    // 23:59 plus 61 minutes is 1500 minutes in all: one day and 60 left over, so the clock shows
    // 01:00 and the day bit moves from 0x20 to 0x40. The 59 s case stays put because elapsed time
    // is cut down to whole minutes.
    const ClockCase cases[] = {
        {13, 45, 0x04, 59s, {13, 45, 0x04}},
        {13, 45, 0x04, 60s, {13, 46, 0x04}},
        {13, 59, 0x04, 60s, {14, 0, 0x04}},
        {23, 59, 0x40, 60s, {0, 0, 0x01}},    // Sunday night into Monday
        {23, 59, 0x20, 61min, {1, 0, 0x40}},  // Saturday into Sunday
        {0, 0, 0x01, 7 * 24h, {0, 0, 0x01}},
        {12, 0, 0x00, 24h, {12, 0, 0x00}},  // no day set: nothing to roll
        {10, 0, 0x03, 24h, {10, 0, 0x03}},  // several day bits: kept as set
    };
    for (const auto& c : cases) {
        RunningClock clock({c.hour, c.minute, c.day}, kStart);
        const ClockReading got = clock.read(kStart + c.elapsed);
        EXPECT_EQ(got, c.expected)
            << c.hour << ":" << c.minute << " day " << int{c.day} << " + " << c.elapsed.count()
            << " s gave " << got.hour << ":" << got.minute << " day " << int{got.day};
    }
}

TEST(Controller, ClockReplyReportsStatusClockAndBaseHouse) {
    Controller unit(kStart);
    // Not yet set: status 0, the clock has run from 00:00 Monday, base house A.
    EXPECT_EQ(unit.handle(frameOf(Command::RequestClock), kStart + 2min).reply,
              cat(header(0), {0x02, 0x00, 0x01, 0x60, 0x63}));

    // Status is already 1 in the reply to SetClock itself, since the flag is set before the reply
    // is built.
    EXPECT_EQ(unit.handle(setClock(13, 45, 0x04), kStart).reply, header(1));
    // Ten seconds is less than a minute, so it still reads 13:45 (0x0D, 0x2D); 0x2D + 0x0D + 0x04
    // + 0x60 = 0x9E.
    EXPECT_EQ(unit.handle(frameOf(Command::RequestClock), kStart + 10s).reply,
              cat(header(1), {0x2D, 0x0D, 0x04, 0x60, 0x9E}));
    EXPECT_EQ(unit.handle(frameOf(Command::RequestClock), kStart + 3min).reply,
              cat(header(1), {0x30, 0x0D, 0x04, 0x60, 0xA1}));
}

TEST(Controller, DirectCommandsSwitchModulesAndReportLater) {
    struct Case {
        const char* what;
        Bytes body;    // level|function, house, units 9-16, units 1-8
        Bytes report;  // the four bytes after the status, then the checksum
    };
    // In the B16 case 0x75 splits into level 7 and function 5, house 0xE0 joins the function as
    // 0xE5, and the checksum is 0xE5 + 0x01 + 0x00 + 0x60 = 0x146, cut to 0x46. The level is
    // absent from the report and shows only in the snapshot.
    const Case cases[] = {
        {"A1 and A9 on", {0x02, 0x60, 0x80, 0x80}, {0x62, 0x80, 0x80, 0x60, 0xC2}},
        {"B16 dim to 7", {0x75, 0xE0, 0x01, 0x00}, {0xE5, 0x01, 0x00, 0x60, 0x46}},
        {"A1 off", {0x03, 0x60, 0x00, 0x80}, {0x63, 0x00, 0x80, 0x60, 0x43}},
        {"P8 on", {0x02, 0xC0, 0x00, 0x01}, {0xC2, 0x00, 0x01, 0x60, 0x23}},
    };
    // One controller serves all cases, so A1 is switched on by the first and off by the third.
    Controller unit(kStart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto response = unit.handle(frameOf(Command::Direct, c.body), kStart);
        EXPECT_EQ(response.reply, header(0));
        ASSERT_TRUE(response.report.has_value());
        EXPECT_EQ(*response.report, cat(header(0), c.report));
    }
    const std::map<ModuleAddress, ModuleState> expected = {{{'A', 1}, {false, 0}},
                                                           {{'A', 9}, {true, 0}},
                                                           {{'B', 16}, {true, 7}},
                                                           {{'P', 8}, {true, 0}}};
    EXPECT_EQ(unit.snapshot(kStart).modules, expected);
}

TEST(Controller, EventsReplyListsSetSlotsAndChecksumsAllEntries) {
    const Bytes e0 = {0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02};
    const Bytes e37 = {0x08, 0x1F, 0x17, 0x1E, 0x00, 0x01, 0xE0, 0x03};
    const Bytes e127 = {0x02, 0x40, 0x00, 0x05, 0x40, 0x40, 0x10, 0x75};
    Controller unit(kStart);
    for (auto [slot, event] : {std::pair{0, e0}, {37, e37}, {127, e127}}) {
        EXPECT_EQ(unit.handle(setEvent(slot, event), kStart).reply, header(0));
    }
    // Slots 1 to 36 and 38 to 126 are empty and take one 0xFF each, while a filled slot takes its
    // eight bytes. Without slot 37 its eight bytes shrink to one 0xFF.
    const auto expectReply = [&](bool with37) {
        Bytes entries = e0;
        entries.insert(entries.end(), 36, 0xFF);
        entries = with37 ? cat(entries, e37) : cat(entries, {0xFF});
        entries.insert(entries.end(), 89, 0xFF);
        entries = cat(entries, e127);
        unsigned sum = 0;
        for (auto b : entries) sum += b;
        return cat(cat(header(0), entries), {static_cast<std::uint8_t>(sum)});
    };
    const Bytes full = unit.handle(frameOf(Command::RequestEvents), kStart).reply;
    // The leading 7 is six sync bytes plus the status, and the final 1 is the checksum.
    EXPECT_EQ(full.size(), 7u + 8 + 36 + 8 + 89 + 8 + 1);
    EXPECT_EQ(full, expectReply(true));

    unit.handle(setEvent(37, Bytes(8, 0x00)), kStart);  // mode 0 clears the slot
    EXPECT_EQ(unit.handle(frameOf(Command::RequestEvents), kStart).reply, expectReply(false));
}

TEST(Controller, NewBaseHouseClearsEvents) {
    Controller unit(kStart);
    // An event must be stored first, or the empty reply below would prove nothing.
    unit.handle(setEvent(5, {0x01, 0x7F, 0x06, 0x00, 0x80, 0x00, 0x60, 0x02}), kStart);
    EXPECT_EQ(unit.handle(frameOf(Command::SetBaseHouse, {0x50}), kStart).reply, header(0));

    Bytes allEmpty = cat(header(0), Bytes(128, 0xFF));
    allEmpty.push_back(0x80);  // 128 * 0xFF mod 256
    EXPECT_EQ(unit.handle(frameOf(Command::RequestEvents), kStart).reply, allEmpty);
    EXPECT_EQ(unit.snapshot(kStart).baseHouse, 'G');
    EXPECT_EQ(unit.handle(frameOf(Command::RequestClock), kStart).reply,
              cat(header(0), {0x00, 0x00, 0x01, 0x50, 0x51}));
}

TEST(Controller, KeyPressReportsForBaseHouseModule) {
    Controller unit(kStart);
    unit.setBaseHouse(0x10);  // E
    unit.setClockSet(true);
    EXPECT_EQ(unit.pressKey(9, kFunctionOn), cat(header(1), {0x12, 0x80, 0x00, 0x10, 0xA2}));
    // Unit 3 is the third bit from the top of the 1-8 byte, 0x20, and 0x13 + 0x20 + 0x10 = 0x43.
    EXPECT_EQ(unit.pressKey(3, kFunctionOff), cat(header(1), {0x13, 0x00, 0x20, 0x10, 0x43}));
    const std::map<ModuleAddress, ModuleState> expected = {{{'E', 3}, {false, 0}},
                                                           {{'E', 9}, {true, 0}}};
    EXPECT_EQ(unit.snapshot(kStart).modules, expected);
}

TEST(Controller, FrameWithWrongBodySizeIsIgnored) {
    Controller unit(kStart);
    EXPECT_TRUE(unit.handle(frameOf(Command::Direct, {0x02}), kStart).reply.empty());
    EXPECT_TRUE(unit.handle(frameOf(Command::TimerEvent, {}), kStart).reply.empty());
    // An empty map shows that the short Direct frame switched no module.
    EXPECT_TRUE(unit.snapshot(kStart).modules.empty());
}

}  // namespace
}  // namespace cp290sim
