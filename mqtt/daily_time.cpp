/*
 * Reads the system clock as a local date, minute of the day and UTC offset, and decides from such
 * a reading whether the daily run is due.
 */
#include "mqtt/daily_time.h"

#include <ctime>

LocalMoment LocalMomentNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0; 14:30 becomes minute 870.
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
            local.tm_hour * 60 + local.tm_min};
}

long LocalUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

bool DailyRunDue(const std::optional<LocalDate>& lastRun, const LocalMoment& now, int atMinute) {
    if (!lastRun) return true;
    const bool sameDay = lastRun->year == now.date.year && lastRun->month == now.date.month &&
                         lastRun->day == now.date.day;
    return !sameDay && now.minuteOfDay >= atMinute;
}
