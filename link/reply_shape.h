// What a whole reply to each kind of command looks like, so that a read ends the
// moment the reply is whole instead of waiting for the line to fall silent, and
// so that a report the controller sends of its own is never taken for a reply.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "link/cp290_request.h"
#include "link/frame_layout.h"

// The lengths of the acknowledgement, a unit's report, the clock reply and
// the longest events reply are named with the other offsets (frame_layout.h).

// An acknowledgement counts only once the line has stayed quiet this long after
// its seventh byte: the same seven bytes start a unit's report, whose next byte
// follows within a byte's time.
inline constexpr std::chrono::milliseconds AcknowledgementSettle{60};
// How long that quiet must last when the controller sends at `bytePeriod` a
// byte (as its reply's bytes came): AcknowledgementSettle, or three byte times
// of a controller slower than the line's 600 baud, so that the gap before a
// report's eighth byte is never taken for the end of an acknowledgement.
std::chrono::milliseconds QuietAfterReply(std::chrono::nanoseconds bytePeriod);

// True once `reply` holds the whole reply of its kind to `frame`, in the shape
// that kind expects; bytes of another shape are never whole. Some whole
// replies count only after the line has been quiet (QuietAfterWhole).
bool ReplyIsWhole(CommandKind kind, std::span<const Byte> frame, std::span<const Byte> reply);
// How long the line must stay quiet after the whole `reply` before it counts.
enum class QuietNeeded {
    None,     // its shape alone tells it (a direct command's own report, a clock in range)
    Settle,   // QuietAfterReply: an acknowledgement, whose bytes also start a
              // report, and an events reply, whose checksum can hold by chance
              // before the rest of a reply shifted by a report has come
    Silence,  // the read's whole silence: a clock reply out of range, which is
              // a report when a reply in range follows it
};
QuietNeeded QuietAfterWhole(CommandKind kind, std::span<const Byte> reply);

// The most bytes a whole reply of the kind can have.
std::size_t LongestWholeReply(CommandKind kind);
// The kinds whose whole reply is the acknowledgement alone.
bool AnswersWithAcknowledgement(CommandKind kind);

// Every reply starts with six 0xFF sync bytes. Bytes that came but do not start
// so (line noise, a wrong baud rate) are no reply: nothing is decoded from them,
// least of all a schedule that would replace the one in memory. A reply cut
// short inside the sync run still starts like one.
bool StartsLikeAReply(std::span<const Byte> reply);

// The reply starts with a whole acknowledgement: the sync run and a status byte.
bool StartsWithAcknowledgement(std::span<const Byte> reply);

// Twelve bytes that are one of the controller's unit reports: the sync run, a
// status byte, four bytes and their sum.
bool IsUnitReport(std::span<const Byte> bytes);
// The clock reply's minute (byte 7) and hour (byte 8) are a time of day.
bool ClockReplyInRange(std::span<const Byte> reply);

// Takes out of the first `length` bytes of `reply` every unit report the
// controller sent of its own that is not the answer to `frame`, handing each
// to `stray`, and returns the length left. The answer's place decides: a direct
// command's answer is its own unit's report after the acknowledgement, and a
// clock query's is the first block that reads as a time of day (a report of a
// unit of houses M, E, C or K can look the same), and while none does, the
// block at the start. An events reply is left whole: ReadEventsReply decides it.
std::size_t DropStrayReports(CommandKind kind, std::span<const Byte> frame, std::span<Byte> reply,
                             std::size_t length,
                             const std::function<void(std::span<const Byte>)>& stray);

// An events reply read either as its bytes came or without the unit reports
// the controller sent of its own that cut into it: the first of the two that is
// whole with nothing after its checksum, else the first that is whole, else as
// it came: what looked like a report inside a reply that does not hold may be
// its own bytes, and is not passed on as one. Its own checksum decides, so that neither a report
// shifting the events nor event bytes that look like a report make events up.
struct EventsReading {
    std::vector<Byte> bytes;
    std::vector<std::array<Byte, UnitReportLength>> reports;  // taken out, in order
    bool whole = false;
};
EventsReading ReadEventsReply(std::span<const Byte> reply);
