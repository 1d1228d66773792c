// What a whole reply to each kind of command looks like, so that a read ends the
// moment the reply is whole instead of waiting for the line to fall silent.
#pragma once

#include <cstddef>
#include <span>

#include "link/cp290_request.h"

// The acknowledgement: six 0xFF and the status byte.
inline constexpr std::size_t AcknowledgementLength = 7;
// The unit's report of a powerline transmission: six 0xFF, the status byte, the
// house and function, both unit bytes, the base house code and their sum.
inline constexpr std::size_t UnitReportLength = 12;
inline constexpr std::size_t ClockReplyLength = 12;
// Six 0xFF, the status byte, 128 set events of 8 bytes and the checksum byte.
inline constexpr std::size_t LongestEventsReply = 7 + 128 * 8 + 1;

// True once `reply` holds the whole reply of its kind, in the shape that kind
// expects; bytes of another shape are never whole.
bool ReplyIsWhole(CommandKind kind, std::span<const Byte> reply);

// The most bytes a whole reply of the kind can have.
std::size_t LongestWholeReply(CommandKind kind);
