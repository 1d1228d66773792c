// A schedule sent to the bridge to download to the controller: either the
// text mivractl exports (one line per event), or a timer file's 128 records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/events_reply.h"
#include "sun/timer_text.h"

struct SchedulePayload {
    std::optional<TimerTableImage> table;
    std::string error;  // what was wrong, when there is no table
};

// The table a text schedule gives at the moment it is downloaded. This is the
// one place the words become times: a schedule whose times follow the day
// (sunrise, sunset) is worked out here, for the day and place `sun` gives; a
// sun time without a location is refused with how to give one.
SchedulePayload ScheduleFromText(std::string_view text, const SunTimesFor& sun = {});
// Exactly 128 records of 28 bytes, as a timer file holds them.
SchedulePayload ScheduleFromTimerFile(std::string_view bytes);
