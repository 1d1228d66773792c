// Moving the whole timer schedule between the controller and a timer table
// (the window program's TimerTable); both report through the link reporter.
#pragma once

#include <optional>

#include "link/events_reply.h"
#include "link/reply_verdict.h"

// Each returns how it ended: Answered only when every exchange was.
// Timers > Upload from CP290: only the controller's whole table replaces
// `table`, and then sets `eventsChanged`, as the table is not saved yet.
ReplyVerdict UploadTimers(TimerTableImage& table, bool& eventsChanged);
// Timers > Download to CP290: every set entry of `table`, in event order.
ReplyVerdict DownloadTimers(const TimerTableImage& table);

// The controller's table as an upload reads it, without touching any table or
// reporting success: nothing when the reply was not the whole table, whose
// failure has been reported and, when asked for, kept in failure.
std::optional<TimerTableImage> ReadControllerEvents(ReplyVerdict* failure = nullptr);
