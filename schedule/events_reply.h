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
