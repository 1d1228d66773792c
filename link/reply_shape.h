// What a whole reply to each kind of command looks like, so that a read ends the
// moment the reply is whole instead of waiting for the line to fall silent, and
// so that a report the controller sends of its own is never taken for a reply.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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

// An acknowledgement counts only once the line has stayed quiet this long after
// its seventh byte: the same seven bytes start a unit's report, whose next byte
// follows within a byte's time.
inline constexpr std::chrono::milliseconds AcknowledgementSettle{60};

// True once `reply` holds the whole reply of its kind to `frame`, in the shape
// that kind expects; bytes of another shape are never whole. The
// acknowledgement kinds also need AcknowledgementSettle of quiet after it.
bool ReplyIsWhole(CommandKind kind, std::span<const Byte> frame, std::span<const Byte> reply);

// The most bytes a whole reply of the kind can have.
std::size_t LongestWholeReply(CommandKind kind);
// The kinds whose whole reply is the acknowledgement alone.
bool AnswersWithAcknowledgement(CommandKind kind);

// Every reply starts with six 0xFF sync bytes. Bytes that came but do not start
// so (line noise, a wrong baud rate) are no reply: nothing is decoded from them,
// least of all a schedule that would replace the one in memory. A reply cut
// short inside the sync run still starts like one.
bool StartsLikeAReply(std::span<const Byte> reply);

// Twelve bytes that are one of the controller's unit reports: the sync run, a
// status byte, four bytes and their sum.
bool IsUnitReport(std::span<const Byte> bytes);
// The clock reply's minute (byte 7) and hour (byte 8) are a time of day.
bool ClockReplyInRange(std::span<const Byte> reply);

// Takes out of the first `length` bytes of `reply` every unit report the
// controller sent of its own that is not the answer to `frame`, handing each
// to `stray`, and returns the length left. The answer's place decides: a direct
// command's answer is its own unit's report after the acknowledgement, and a
// clock reply in range at the start is taken as the clock (a report of a unit
// of houses M, E, C or K can look the same). Inside an events reply nothing is
// taken out: its checksum shows a report that landed there.
std::size_t DropStrayReports(CommandKind kind, std::span<const Byte> frame, std::span<Byte> reply,
                             std::size_t length,
                             const std::function<void(std::span<const Byte>)>& stray);
