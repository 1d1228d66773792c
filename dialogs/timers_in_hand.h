// What the two timer dialogs (Actions > Events, Timers > Edit) work on, given
// as their create parameter: the table in memory, the flag that it holds
// changes not yet saved, and the link an event is sent through.
#pragma once

#include "link/controller_link.h"
#include "link/timer_table.h"
#include "platform/pm_win.h"

struct TimersInHand {
    TimerTableImage* table = nullptr;
    bool* eventsChanged = nullptr;
    ControllerLink* link = nullptr;
};

// The dialog keeps what it was given at WM_INITDLG (its `mp2`) in its window words.
inline void KeepTimersInHand(HWND dialog, MPARAM createParams) {
    WinSetWindowPtr(dialog, QWL_USER, PVOIDFROMMP<TimersInHand>(createParams));
}
inline TimersInHand& TimersOf(HWND dialog) {
    return *static_cast<TimersInHand*>(WinQueryWindowPtr(dialog, QWL_USER));
}
