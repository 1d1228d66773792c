// The program's window-system handles, set once during start-up and read by
// the help manager and the dialogs that need an owner.
#pragma once

#include "platform/pm_types.h"

extern HAB hab;
extern HMQ hmq;
extern HWND hwndFrame;
extern HWND hwndClient;
