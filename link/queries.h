// The controller's own state: its clock and base house code, its stored events,
// and the settings as the program holds them.
#pragma once

#include "platform/pm_types.h"

void SetClock(HWND client);        // Settings > Set Clock
void QueryTime(HWND client);       // Query > Time
void QueryEvents(HWND client);     // Query > Events
void QueryBaseHouse(HWND client);  // Query > Base house & comm port > CP290
void ReportProfile(HWND client);   // Query > Base house & comm port > Profile
