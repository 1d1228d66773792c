// A time that follows the sun, as a schedule writes it:
//   dusk                    the end of civil twilight
//   dusk+00:30              half an hour after it
//   sunrise-00:15           a quarter of an hour before sunrise
//   dusk not-before 17:00   never earlier than 17:00 (not-after caps it too)
// and the time of day it comes to on a date.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sun/sun_times.h"

struct SunTimeWords {
    SunEvent event = SunEvent::Dusk;
    int offsetMinutes = 0;         // -23:59 .. +23:59
    std::optional<int> notBefore;  // minute of the day
    std::optional<int> notAfter;   // minute of the day
    bool operator==(const SunTimeWords&) const = default;
};

// "HH:MM" from 00:00 to 23:59 as a minute of the day.
std::optional<int> ParseClockTime(std::string_view word);

// Whether a word starts a sun time (a sun word, with or without an offset).
bool IsSunTimeWord(std::string_view word);

struct SunTimeParse {
    std::optional<SunTimeWords> words;  // set when the words were read
    std::size_t used = 0;               // how many words they took
    std::size_t wrongAt = 0;            // otherwise the word that was wrong
    std::string expected;               // and what was expected there
};

// Reads a sun time from the start of `words`: the sun word with its offset,
// then any not-before / not-after HH:MM. Words may be in any case.
SunTimeParse ParseSunTimeWords(std::span<const std::string> words);

// The words again, in the form ParseSunTimeWords reads: "dusk+00:30 not-before 17:00".
std::string SunTimeText(const SunTimeWords& words);

struct ResolvedTime {
    std::optional<int> minuteOfDay;
    std::string whyNot;
};

// The time of day the words come to at a place on a date: the sun's time,
// moved by the offset, then held between the bounds. A time that would fall
// outside the date is refused, never moved to another day.
ResolvedTime ResolveSunTime(const SunTimeWords& words, const Location& where,
                            const LocalDate& date);
