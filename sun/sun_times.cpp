#include "sun/sun_times.h"

#include <libnova/julian_day.h>
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double UnixEpochJulianDay = 2440587.5;

double JulianDayOf(std::time_t t) {
    return UnixEpochJulianDay + static_cast<double>(t) / SecondsPerDay;
}

std::time_t TimeOf(double julianDay) {
    return static_cast<std::time_t>(std::llround((julianDay - UnixEpochJulianDay) * SecondsPerDay));
}

// The start of a local date (its midnight, or the first minute it has on a
// day the clocks change at midnight).
std::time_t LocalMidnight(const LocalDate& date) {
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

LocalDate NextDay(const LocalDate& date) {
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day + 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// libnova gives the sun's place for the J2000 equinox; the horizon turns with
// the equinox of the date, a quarter of a degree apart in this century (about
// a minute and a half of time). Rise and set need the place of the date.
void SunOfDate(double julianDay, ln_equ_posn* position) {
    ln_equ_posn j2000{};
    ln_get_solar_equ_coords(julianDay, &j2000);
    ln_get_equ_prec(&j2000, julianDay, position);
}

double HorizonOf(SunEvent event) {
    return event == SunEvent::Dawn || event == SunEvent::Dusk ? LN_SOLAR_CIVIL_HORIZON
                                                              : LN_SOLAR_STANDART_HORIZON;
}

bool IsMorning(SunEvent event) {
    return event == SunEvent::Dawn || event == SunEvent::Sunrise;
}

std::string Degrees(const Location& where) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f,%.4f", where.latitude, where.longitude);
    return text;
}

}  // namespace

std::optional<LocalDate> ParseLocalDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    const LocalDate date{parts[0], parts[1], parts[2]};
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
    // A date that does not exist (31 April) comes back from mktime as another.
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    if (tm.tm_mday != date.day || tm.tm_mon != date.month - 1) return std::nullopt;
    return date;
}

std::string LocalDateText(const LocalDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

LocalDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

const char* SunEventWord(SunEvent event) {
    switch (event) {
        case SunEvent::Dawn:
            return "dawn";
        case SunEvent::Sunrise:
            return "sunrise";
        case SunEvent::Sunset:
            return "sunset";
        case SunEvent::Dusk:
            return "dusk";
    }
    return "";
}

SunTime LocalSunTime(SunEvent event, const Location& where, const LocalDate& date) {
    const std::time_t start = LocalMidnight(date);
    const std::time_t end = LocalMidnight(NextDay(date));
    ln_lnlat_posn observer{where.longitude, where.latitude};
    // libnova answers for the day around the moment it is given; the local
    // date may begin or end on another day at Greenwich, so ask for the days
    // around it and keep the one event inside the local date.
    int aboveAllDay = 0, belowAllDay = 0;
    for (const double shift : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
        const double probe = JulianDayOf(start + (end - start) / 2) + shift;
        ln_rst_time times{};
        const int kind =
            ln_get_body_rst_horizon(probe, &observer, SunOfDate, HorizonOf(event), &times);
        if (kind == 1) ++aboveAllDay;
        if (kind == -1) ++belowAllDay;
        if (kind != 0) continue;
        const std::time_t at = TimeOf(IsMorning(event) ? times.rise : times.set);
        if (at < start || at >= end) continue;
        std::tm local{};
        localtime_r(&at, &local);
        // Rounded to the nearest minute, as published tables are.
        int minute = local.tm_hour * 60 + local.tm_min + (local.tm_sec >= 30 ? 1 : 0);
        if (minute >= 24 * 60) minute = 24 * 60 - 1;
        return {minute, {}};
    }
    const std::string place = " at " + Degrees(where) + " on " + LocalDateText(date);
    const bool twilight = HorizonOf(event) == LN_SOLAR_CIVIL_HORIZON;
    const char* which = SunEventWord(event);
    if (aboveAllDay > 0 && belowAllDay == 0)
        return {std::nullopt, std::string("no ") + which + place + ": the sun stays " +
                                  (twilight ? "less than 6 degrees below the horizon all night"
                                            : "above the horizon all day")};
    if (belowAllDay > 0 && aboveAllDay == 0)
        return {std::nullopt, std::string("no ") + which + place + ": the sun stays " +
                                  (twilight ? "more than 6 degrees below the horizon all day"
                                            : "below the horizon all day")};
    return {std::nullopt, std::string("no ") + which + place + ": it falls on another date"};
}
