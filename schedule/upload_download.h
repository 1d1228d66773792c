// Moving the whole timer schedule between the controller and the TimerTable;
// both report through the link reporter.
#pragma once

#include <optional>

#include "schedule/events_reply.h"

void UploadTimers();    // Timers > Upload from CP290
void DownloadTimers();  // Timers > Download to CP290

// The controller's table as an upload reads it, without touching the
// TimerTable or reporting success: nothing when the reply was not the whole
// table, whose failure has been reported.
std::optional<TimerTableImage> ReadControllerEvents();
