// The controller's own state: its clock and base house code, its stored events,
// and the settings as the program holds them. Each reports through the link
// reporter and returns how its exchange ended.
#pragma once

#include <string_view>

#include "link/ask_events.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"

ReplyVerdict SetClock(ControllerLink& link);        // Settings > Set Clock
ReplyVerdict QueryTime(ControllerLink& link);       // Query > Time
ReplyVerdict QueryEvents(ControllerLink& link);     // Query > Events
ReplyVerdict QueryBaseHouse(ControllerLink& link);  // Query > Base house & comm port > CP290
// Query > Base house & comm port > Profile: the two settings as the program holds them.
void ReportProfile(ControllerLink& link, std::string_view baseHouse, std::string_view baseComm);

// Query > Events with the days in other words, as mivractl gives them, asked
// up to `tries` times while the reply is a bad one (ask_events.h).
ReplyVerdict QueryEventsWithDays(ControllerLink& link, EventDayWords dayWords, int tries);
