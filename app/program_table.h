// The window program's timer table and whether it holds changes not yet
// saved: what the Timers menu, its dialogs and the File menu work on.
#pragma once

#include "link/timer_table.h"

// Indexed by event number; all zero at start.
extern TimerTableImage TimerTable;
// Set when the table changed (refilled from the controller, or edited) after
// it was last saved.
extern bool EventsChanged;

// An empty table with no unsaved events, as at start-up.
void ResetProgramTable();
