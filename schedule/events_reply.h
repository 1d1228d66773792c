// Reading the controller's reply to the events request into a timer table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "schedule/timer_table.h"

using TimerTableImage = std::array<TimerFrame, TimerEventCount>;

// Where the first event starts in the reply.
inline constexpr std::size_t EventsReplyStart = 7;

// The table that an events reply describes: from byte 7 on, per event in order,
// one byte 0xFF for an empty event or its 8 event bytes. An empty event becomes
// the sync run and zeros with the event number itself in byte 17; a set one a
// ready-to-send frame. `reply` holds only the bytes that arrived; nothing when
// the walk over all 128 events needs a byte beyond them.
std::optional<TimerTableImage> DecodeEventsReply(std::span<const Byte> reply);

// The events end with a checksum byte: the 8-bit sum of every byte the walk
// reads (the 0xFF of each empty event too), or of the set events' bytes alone.
// True when the walk does not
// complete or that byte did not come (a reply cut just after its events is still
// whole) or it matches; false when a byte came there that does not match, as
// when a report the controller sent of its own landed inside the reply and
// shifted everything after it.
bool EventsChecksumHolds(std::span<const Byte> reply);
