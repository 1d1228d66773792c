// The controller's own state: its clock and base house code, its stored events,
// and the settings as the program holds them. Each reports through the link
// reporter.
#pragma once

#include "link/reply_decoding.h"

void SetClock();        // Settings > Set Clock
void QueryTime();       // Query > Time
void QueryEvents();     // Query > Events
void QueryBaseHouse();  // Query > Base house & comm port > CP290
void ReportProfile();   // Query > Base house & comm port > Profile

// Query > Events with the days in other words, as mivractl gives them.
void QueryEventsWithDays(EventDayWords dayWords);
