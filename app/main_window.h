// The main client window: its creation and destruction, command routing and scrolling.
#pragma once

#include "platform/pm_types.h"

inline constexpr const char* MainWindowClass = "Mivra";

MRESULT MainWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
