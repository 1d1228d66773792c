// When the sun rises and sets, and when civil twilight begins and ends, at a
// place on a local calendar date, in this computer's time zone (TZ honoured).
// "dawn" and "dusk" are civil twilight: the sun 6 degrees below the horizon,
// the time a porch light is wanted; "sunrise" and "sunset" are the upper edge
// of the sun on the horizon, with the usual refraction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class SunEvent { Dawn, Sunrise, Sunset, Dusk };

// Decimal degrees, north and east positive.
struct Location {
    double latitude = 0;
    double longitude = 0;
};

struct LocalDate {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    bool operator==(const LocalDate&) const = default;
};

// "YYYY-MM-DD", a date that exists.
std::optional<LocalDate> ParseLocalDate(std::string_view text);
std::string LocalDateText(const LocalDate& date);
// Today in this computer's time zone.
LocalDate LocalToday();

// The word a schedule writes the event in: "dawn", "sunrise", "sunset", "dusk".
const char* SunEventWord(SunEvent event);

struct SunTime {
    std::optional<int> minuteOfDay;  // local time, rounded to the minute: 0..1439
    std::string whyNot;              // when there is none: "the sun does not set ..."
};

// The event's local time on that date. A place where the sun stays up or down
// all day (or where the event falls on neither side of that date's midnight)
// gets no time and the reason, never a time of another day.
SunTime LocalSunTime(SunEvent event, const Location& where, const LocalDate& date);
