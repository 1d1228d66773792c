// Moving the whole timer schedule between the controller and the TimerTable.
#pragma once

#include "platform/pm_types.h"

void UploadTimers(HWND client);    // Timers > Upload from CP290
void DownloadTimers(HWND client);  // Timers > Download to CP290
