// The texts that the controller's replies to the clock and events requests
// report, decoded from the bytes that arrived. Pure: the query handlers hand in
// the reply and write what comes back to the activity log, and the fuzz targets
// hand in any bytes at all.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/cp290_request.h"
#include "link/frame_layout.h"

// The clock reply's texts are made once the reply has reached past the base
// house code byte (frame_layout.h): its first ClockReplyEnd bytes.
inline constexpr std::size_t ClockReplyEnd = ClockReplyBaseHouseAt + 1;

// Whether the controller's clock runs as it was set, from the status byte that
// follows the six 0xFF of every reply: 0 after its power failed (its clock
// and timers need setting again), 1 otherwise. Nothing when the reply did not
// reach that byte, does not open with the six 0xFF, or holds another value.
std::optional<bool> ClockSetInReply(std::span<const Byte> reply);

inline constexpr const char* IncompleteReplyText = "Incomplete reply from CP290\n";
inline constexpr const char* BadReplyText = "Bad reply from CP290\n";

// "CP290 Control Unit time is HH:MM Day\n\n", or nothing when the reply stopped
// before the base house code byte.
std::optional<std::string> ClockTimeText(std::span<const Byte> reply);
// "CP290 Base Housecode = L\n" ('?' for a byte that names no house), or nothing
// when the reply stopped before that byte.
std::optional<std::string> BaseHouseText(std::span<const Byte> reply);
// Words for an event's days other than the report's own single day names.
using EventDayWords = std::string (*)(Byte mode, Byte days);
// One line per event the reply brought whole, in order: 128 lines for a whole
// reply, fewer when it ended early (DecodeEventsReply then gives no table).
// Only bytes in the span are read, so the fill after a short reply is never data.
// The days are the report's words unless `dayWords` is given.
std::vector<std::string> EventsReportLines(std::span<const Byte> reply,
                                           EventDayWords dayWords = nullptr);
