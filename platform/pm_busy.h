// While a command keeps the program's one thread on the serial line, the
// windows go on being drawn: the command calls PmWaitBusy often (every few
// milliseconds) and PmEndBusy once it is over.
//
// Between the two, only what drawing needs is served: paints, exposes and sizes
// from the desktop, and the desktop's checks that the program is alive. Keyboard
// and mouse input stays queued; posted commands and close requests stay in the
// message queue; anything but WM_PAINT meant for a window or dialog procedure
// (sizes, scroll bar, spin button and slider notices) is posted instead of sent,
// to wait there with them. So no command starts inside another, and typed-ahead
// input is handled afterwards, in its order, once.
#pragma once

#include <string_view>

#include "platform/pm_types.h"

// Serves pending painting, never waits. The first call of a command shows the
// busy pointer. Calls from inside a paint do nothing.
void PmWaitBusy();
// Shows text and, when whole is not 0, a bar at done out of whole, in the
// frame's status line until PmEndBusy; a command's first call may be this one.
void PmShowProgress(HWND frame, std::string_view text, ULONG done, ULONG whole);
// The command is over: the pointer and the frame look as before. The layer's
// loops call it too, should a command not have.
void PmEndBusy();
// A short note in the frame's status line, shown whenever no progress is;
// empty text takes it away.
void PmSetFrameNote(HWND frame, std::string_view text);
// Whether a command is between its first PmWaitBusy and PmEndBusy.
bool PmBusy();
