// When the bridge's daily job (the sun update) is due: once per local day,
// the first time the clock stands at or past its time that day. Kept apart
// from the clock so the decision can be tried on any day and time.
#pragma once

#include <optional>

#include "sun/sun_times.h"

// This computer's local date and the minutes since its midnight (TZ honoured).
struct LocalMoment {
    LocalDate date;
    int minuteOfDay = 0;
};
LocalMoment LocalMomentNow();
// This computer's offset from UTC now, in seconds east (TZ honoured): it
// changes when summer time begins or ends.
long LocalUtcOffset();

// Due when it never ran (the run at start), or on a day other than the last
// run's once `atMinute` has come: a clock set forward past the time runs it
// then, one set back within the same day does not run it again.
bool DailyRunDue(const std::optional<LocalDate>& lastRun, const LocalMoment& now, int atMinute);
