/*
 * Turns a request into the bytes that go on the line. BuildFrame picks the layout by command kind:
 * most kinds start from Begin, which lays the sync run and the command byte, and their case fills
 * in the rest. Set and cleared events go another way, through BuildTimerFrame and then
 * FromTimerFrame, which copies the timer frame's bytes unchanged. The clock and direct cases take
 * their checksum last, since it covers bytes that must already be in place.
 */
#include "link/frames.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the low eight bits and checks no range: 300 would become 44.
Byte Low(std::int32_t value) {
    return static_cast<Byte>(value & 0xFF);
}

// Bytes after the command byte stay zero from Frame's initializer until the caller sets them.
Frame Begin(Byte command, std::size_t length) {
    Frame frame;
    std::fill_n(frame.bytes.begin(), SyncLength, Byte{0xFF});
    frame.bytes[CommandByteAt] = command;
    frame.length = length;
    return frame;
}

Frame FromTimerFrame(const TimerFrame& timer) {
    Frame frame;
    const TimerFrameBytes bytes = ToBytes(timer);
    std::copy(bytes.begin(), bytes.end(), frame.bytes.begin());
    frame.length = bytes.size();
    return frame;
}

}  // namespace

TimerFrame BuildTimerFrame(const Cp290Request& request, CommandKind kind) {
    EventRecord event{};
    event.mode = request.mode;
    // A cleared event skips this block, so the request's days, time, unit and house are not read
    // for it.
    if (kind == KindSetEvent) {
        const UnitPair units = UnitBytes(request.unit);
        event.days = Low(request.days);
        event.hour = Low(request.hour);
        event.minute = Low(request.minute);
        event.unitsLow = units.unitsLow;
        event.unitsHigh = units.unitsHigh;
        event.house = HouseCode(request.houseLetter[0]);
        // Function and level share one byte, so the level must leave the function's bits clear:
        // 0x03 with level 0xF0 gives 0xF3.
        event.levelFunction = static_cast<Byte>(request.function | request.level);
    }
    TimerFrame timer = SetEventEntry(request.eventNumber, event);
    // The command byte is the sender's (3 from every sender), and a cleared
    // event carries its mode and zeros, with no checksum.
    timer.command = request.commandByte;
    // Has to come after SetEventEntry, whose result it overwrites.
    if (kind != KindSetEvent) timer.checksum = 0;
    return timer;
}

Frame BuildFrame(const Cp290Request& request, CommandKind kind) {
    switch (kind) {
        case KindSetBaseHouse: {
            Frame frame = Begin(request.commandByte, BaseHouseFrameLength);
            frame.bytes[BaseHouseCodeAt] = HouseCode(request.houseLetter[0]);
            frame.bytes[BaseHouseCodeAt + 1] = 0x00;
            return frame;
        }
        case KindSetClock: {
            Frame frame = Begin(CommandSetClock, SetClockFrameLength);
            frame.bytes[ClockMinuteAt] = Low(request.minute);
            frame.bytes[ClockHourAt] = Low(request.hour);
            frame.bytes[ClockDayAt] = request.clockDay;
            // The span is 20 - 17 = 3 bytes long: minute, hour and day.
            frame.bytes[ClockChecksumAt] = Checksum(
                std::span(frame.bytes).subspan(ClockMinuteAt, ClockChecksumAt - ClockMinuteAt));
            return frame;
        }
        case KindDirect: {
            Frame frame = Begin(request.commandByte, DirectFrameLength);
            // For a whole house all sixteen unit bits are set and request.unit is not looked at.
            const UnitPair units =
                request.wholeHouse ? UnitPair{0xFF, 0xFF} : UnitBytes(request.unit);
            frame.bytes[DirectLevelFunctionAt] =
                static_cast<Byte>(request.function | request.level);
            frame.bytes[DirectHouseAt] = HouseCode(request.houseLetter[0]);
            frame.bytes[DirectUnitsHighAt] = units.unitsHigh;
            frame.bytes[DirectUnitsLowAt] = units.unitsLow;
            frame.bytes[DirectChecksumAt] =
                Checksum(std::span(frame.bytes).subspan(DirectLevelFunctionAt, DirectSummedBytes));
            return frame;
        }
        case KindSetEvent:
        case KindClearEvent:
            return FromTimerFrame(BuildTimerFrame(request, kind));
        case KindQueryClock:
        case KindQueryEvents:
            return Begin(request.commandByte, QueryFrameLength);
        case KindSendFrame:
            break;  // sent as given, never built from a request
    }
    // Length 0 tells the caller there is nothing to send; KindSendFrame and values outside the
    // enum end here.
    return Frame{};
}
