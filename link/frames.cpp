#include "link/frames.h"

#include <algorithm>
#include <cstring>

namespace {

Byte Low(std::int32_t value) {
    return static_cast<Byte>(value & 0xFF);
}

Frame Begin(Byte command, std::size_t length) {
    Frame frame;
    std::fill_n(frame.bytes.begin(), SyncLength, Byte{0xFF});
    frame.bytes[16] = command;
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
    if (kind == KindSetEvent) {
        const UnitPair units = UnitBytes(request.unit);
        event.days = Low(request.days);
        event.hour = Low(request.hour);
        event.minute = Low(request.minute);
        event.unitsLow = units.unitsLow;
        event.unitsHigh = units.unitsHigh;
        event.house = HouseCode(request.houseLetter[0]);
        event.levelFunction = static_cast<Byte>(request.function | request.level);
    }
    TimerFrame timer = SetEventEntry(request.eventNumber, event);
    // The command byte is the sender's (3 from every sender), and a cleared
    // event carries its mode and zeros, with no checksum.
    timer.command = request.command;
    if (kind != KindSetEvent) timer.checksum = 0;
    return timer;
}

Frame BuildFrame(const Cp290Request& request, CommandKind kind) {
    switch (kind) {
        case KindSetBaseHouse: {
            Frame frame = Begin(request.command, 19);
            frame.bytes[17] = HouseCode(request.houseLetter[0]);
            frame.bytes[18] = 0x00;
            return frame;
        }
        case KindSetClock: {
            Frame frame = Begin(CommandSetClock, 21);
            frame.bytes[17] = Low(request.minute);
            frame.bytes[18] = Low(request.hour);
            frame.bytes[19] = request.clockDay;
            frame.bytes[20] = Checksum(std::span(frame.bytes).subspan(17, 3));
            return frame;
        }
        case KindDirect: {
            Frame frame = Begin(request.command, 22);
            const UnitPair units =
                request.wholeHouse ? UnitPair{0xFF, 0xFF} : UnitBytes(request.unit);
            frame.bytes[17] = static_cast<Byte>(request.function | request.level);
            frame.bytes[18] = HouseCode(request.houseLetter[0]);
            frame.bytes[19] = units.unitsHigh;
            frame.bytes[20] = units.unitsLow;
            frame.bytes[21] = Checksum(std::span(frame.bytes).subspan(17, 4));
            return frame;
        }
        case KindSetEvent:
        case KindClearEvent:
            return FromTimerFrame(BuildTimerFrame(request, kind));
        case KindQueryClock:
        case KindQueryEvents:
            return Begin(request.command, 17);
        case KindSendFrame:
            break;  // sent as given, never built from a request
    }
    return Frame{};
}
