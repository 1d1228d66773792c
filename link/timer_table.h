// The controller's timer schedule held in memory: 128 entries, each the
// complete 28-byte frame that downloads that event to the controller.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

#include "link/encodings.h"

inline constexpr int TimerEventCount = 128;
inline constexpr int TimerFrameSize = 28;

// The 8 event bytes, in the order the controller reports them.
struct EventRecord {
    Byte mode;
    Byte days;
    Byte hour;
    Byte minute;
    Byte unitsLow;
    Byte unitsHigh;
    Byte house;
    Byte levelFunction;
    bool operator==(const EventRecord&) const = default;
};

struct TimerFrame {
    std::array<Byte, 16> sync;
    Byte command;  // 3 in a set entry, which Download sends; 0 in an empty one,
                   // which Edit Timers shows blank (it shows any other byte)
    Byte addressLow;
    Byte addressHigh;
    EventRecord event;
    Byte checksum;
    bool operator==(const TimerFrame&) const = default;
};

static_assert(sizeof(EventRecord) == 8);
static_assert(sizeof(TimerFrame) == TimerFrameSize,
              "a timer frame is a file record, byte for byte");
static_assert(std::is_trivially_copyable_v<TimerFrame>);

using TimerFrameBytes = std::array<Byte, TimerFrameSize>;
// A whole table of timer events, indexed by event number.
using TimerTableImage = std::array<TimerFrame, TimerEventCount>;

TimerFrameBytes ToBytes(const TimerFrame& frame);
TimerFrame FrameFromBytes(const TimerFrameBytes& bytes);
std::array<Byte, 8> ToBytes(const EventRecord& record);
EventRecord EventFromBytes(std::span<const Byte, 8> bytes);
Byte EventChecksum(const EventRecord& record);

// The set entry of event `eventNumber` (0..127): the sync run, command 3, the
// event's address, its bytes and their checksum; the frame that downloads it.
TimerFrame SetEventEntry(int eventNumber, const EventRecord& event);
// How an event the controller reports as empty is kept: the sync run, then
// zeros with the event number itself in the address's low byte.
TimerFrame EmptyEventEntry(int eventNumber);

// A set entry of the table, the one kind Download sends: its command byte is 3,
// whatever its other bytes hold.
inline bool IsSetEntry(const TimerFrame& frame) {
    return frame.command == CommandSetEvent;
}
