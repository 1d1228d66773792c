/*
 * Keeps the timer table and its unsaved flag, which are reset together.
 */
#include "app/program_table.h"

TimerTableImage TimerTable{};
bool EventsChanged = false;

void ResetProgramTable() {
    TimerTable.fill(TimerFrame{});
    EventsChanged = false;
}
