/*
 * Holds the frame builder to literal bytes. One test runs a table of requests and compares what
 * follows the sync run; the others cover kinds that yield no frame and check that a set event's
 * frame equals its timer frame. Because the table spells its bytes out, a changed offset or
 * checksum fails here instead of shifting both sides alike.
 */
#include "link/frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Needs a frame of at least SyncLength bytes; with a shorter one the range below would end before
// it starts.
std::vector<Byte> Tail(const Frame& frame) {
    // Every frame opens with 16 sync bytes; the cases list what follows them.
    for (std::size_t i = 0; i < SyncLength; ++i) EXPECT_EQ(frame.bytes[i], 0xFF) << "byte " << i;
    return {frame.bytes.begin() + SyncLength, frame.bytes.begin() + frame.length};
}

Cp290Request Request(char house) {
    Cp290Request r;
    r.houseLetter = {house, 0};
    return r;
}

TEST(Frames, EveryKindByteForByte) {
    struct Case {
        const char* name;
        Cp290Request request;
        CommandKind kind;
        std::vector<Byte> tail;
    };
    std::vector<Case> cases;
    {
        Cp290Request r = Request('A');
        // Unit 1 is the top bit of the low unit byte, 0x80, and the sum is 0x02 + 0x60 + 0x00 +
        // 0x80 = 0xE2.
        r.commandByte = 1, r.function = FunctionOn, r.level = 0, r.unit = 1;
        cases.push_back({"direct on A1", r, KindDirect, {0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}});
    }
    {
        Cp290Request r = Request('K');
        // Slider 3 gives level 0xB0, which joins the function to make 0xB5. Unit 12 is the fourth
        // bit from the top of the high unit byte, 0x10.
        r.commandByte = 1, r.function = FunctionDim, r.level = LevelByteFromSlider(3), r.unit = 12;
        cases.push_back(
            {"direct dim K12 at 3", r, KindDirect, {0x01, 0xB5, 0x30, 0x10, 0x00, 0xF5}});
    }
    {
        // Every unit bit set, whatever unit the request names; the sum covers them.
        Cp290Request r = Request('A');
        // The sum 0x03 + 0x60 + 0xFF + 0xFF is 0x261; only its low byte, 0x61, is sent.
        r.commandByte = 1, r.function = FunctionOff, r.unit = 5, r.wholeHouse = true;
        cases.push_back({"whole house A off", r, KindDirect, {0x01, 0x03, 0x60, 0xFF, 0xFF, 0x61}});
    }
    {
        Cp290Request r;
        r.commandByte = 99;  // not read: the clock frame's command is fixed
        // The checksum is 5 + 13 + 2 = 20, or 0x14.
        r.minute = 5, r.hour = 13, r.clockDay = DayTuesday;
        cases.push_back({"clock Tuesday 13:05", r, KindSetClock, {0x02, 0x05, 0x0D, 0x02, 0x14}});
    }
    {
        Cp290Request r = Request('B');
        // Each event takes 8 bytes, so event 37 has address 296 = 0x0128, sent low byte first as
        // 0x28, 0x01. Its eight bytes add up to 0x13B, which leaves checksum 0x3B.
        r.commandByte = 3, r.eventNumber = 37, r.mode = ModeNormal, r.days = DayMonday, r.hour = 18,
        r.minute = 30, r.unit = 3, r.function = FunctionOn, r.level = LevelByteFromSlider(10);
        cases.push_back({"set event 37",
                         r,
                         KindSetEvent,
                         {0x03, 0x28, 0x01, 0x08, 0x01, 0x12, 0x1E, 0x20, 0x00, 0xE0, 0x02, 0x3B}});
    }
    {
        Cp290Request r = Request('B');
        // Days and hour are set on purpose to show they don't reach the frame; the address is 5 *
        // 8 = 0x28.
        r.commandByte = 3, r.eventNumber = 5, r.mode = 0, r.days = 0x7F, r.hour = 9;  // ignored
        cases.push_back(
            {"clear event 5", r, KindClearEvent, {0x03, 0x28, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    }
    {
        Cp290Request r = Request('B');
        r.commandByte = 0;
        cases.push_back({"base house B", r, KindSetBaseHouse, {0x00, 0xE0, 0x00}});
    }
    {
        Cp290Request r;
        r.commandByte = 4;
        cases.push_back({"query clock", r, KindQueryClock, {0x04}});
        r.commandByte = 5;
        cases.push_back({"query events", r, KindQueryEvents, {0x05}});
    }
    for (const Case& c : cases) {
        // All cases share the same checks, so a failure needs the case's name to be told apart.
        SCOPED_TRACE(c.name);
        const Frame frame = BuildFrame(c.request, c.kind);
        EXPECT_EQ(frame.length, SyncLength + c.tail.size());
        EXPECT_EQ(Tail(frame), c.tail);
    }
}

TEST(Frames, UnknownKindAndSendFrameBuildNothing) {
    EXPECT_EQ(BuildFrame(Cp290Request{}, static_cast<CommandKind>(1234)).length, 0u);
    EXPECT_EQ(BuildFrame(Cp290Request{}, KindSendFrame).length, 0u);
}

TEST(Frames, SetEventFrameIsTheTimerFrame) {
    Cp290Request r = Request('P');
    // The last event and the last unit: 127 * 8 = 1016 = 0x03F8, and unit 16 is the lowest bit of
    // the high unit byte, 0x01.
    r.commandByte = 3, r.eventNumber = 127, r.mode = ModeSecurity | ModeToday, r.days = 0,
    r.hour = 23, r.minute = 59, r.unit = 16, r.function = FunctionOff, r.level = 0xF0;
    const TimerFrame timer = BuildTimerFrame(r, KindSetEvent);
    const Frame frame = BuildFrame(r, KindSetEvent);
    const TimerFrameBytes bytes = ToBytes(timer);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frame.bytes.begin()));
    EXPECT_EQ(timer.addressLow, 0xF8);
    EXPECT_EQ(timer.addressHigh, 0x03);
    EXPECT_EQ(timer.event, (EventRecord{0x0D, 0x00, 23, 59, 0x00, 0x01, 0xC0, 0xF3}));
    EXPECT_EQ(timer.checksum, EventChecksum(timer.event));
}

}  // namespace
