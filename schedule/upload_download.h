// Moving the whole timer schedule between the controller and a timer table
// (the window program's TimerTable); both report through the link reporter.
#pragma once

#include <optional>

#include "link/ask_events.h"
#include "link/events_reply.h"
#include "link/reply_verdict.h"

// Each returns how it ended: Answered only when every exchange was.
// Timers > Upload from CP290: only the controller's whole table replaces
// `table`, and then sets `eventsChanged`, as the table is not saved yet.
// The request goes out up to `tries` times while the reply is a bad one (ask_events.h).
ReplyVerdict UploadTimers(ControllerLink& link, TimerTableImage& table, bool& eventsChanged,
                          int tries);
// Timers > Download to CP290: every set entry of `table`, in event order.
ReplyVerdict DownloadTimers(ControllerLink& link, const TimerTableImage& table);

// The controller's table as an upload reads it, without touching any table or
// reporting success: nothing when the reply was not the whole table, whose
// failure has been reported and, when asked for, kept in failure.
std::optional<TimerTableImage> ReadControllerEvents(ControllerLink& link, ReplyVerdict* failure,
                                                    int tries);
