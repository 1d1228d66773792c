// Moving the whole timer schedule between the controller and the TimerTable;
// both report through the link reporter.
#pragma once

#include <optional>

#include "link/events_reply.h"
#include "link/reply_verdict.h"

// Each returns how it ended: Answered only when every exchange was.
ReplyVerdict UploadTimers();    // Timers > Upload from CP290
ReplyVerdict DownloadTimers();  // Timers > Download to CP290

// The controller's table as an upload reads it, without touching the
// TimerTable or reporting success: nothing when the reply was not the whole
// table, whose failure has been reported and, when asked for, kept in failure.
std::optional<TimerTableImage> ReadControllerEvents(ReplyVerdict* failure = nullptr);
