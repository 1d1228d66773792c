#include "mqtt/daily_run.h"

#include <algorithm>

namespace {

bool SameDay(const LocalDate& a, const LocalDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

bool DailyRun::Due(const LocalMoment& now, Clock::time_point at) const {
    if (running_) return false;
    if (DailyRunDue(lastRun_, now, atMinute_)) return true;
    // A retry belongs to its day: the next day has its own run at its time.
    return retryAt_ && at >= *retryAt_ && lastRun_ && SameDay(*lastRun_, now.date);
}

void DailyRun::Started(const LocalDate& date) {
    if (!lastRun_ || !SameDay(*lastRun_, date)) wait_ = firstRetry_;
    lastRun_ = date;
    running_ = true;
    retryAt_.reset();
}

void DailyRun::Finished(Ended how, Clock::time_point at) {
    running_ = false;
    if (how != Ended::Failed) return;
    retryAt_ = at + wait_;
    wait_ = std::min(wait_ * 2, std::max(MaxRetryWait, firstRetry_));
}
