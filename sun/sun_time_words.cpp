/*
 * Reads a sun event with its offset and bounds from a list of words, writes it back in one fixed
 * form, and works out its minute on a given date. Parsing lowercases each keyword before comparing
 * it, and one clock reader serves both offsets and bounds. Resolving starts from LocalSunTime,
 * adds the offset, applies the bounds and only then checks that the result is still within the
 * day. Nothing is kept between calls.
 */
#include "sun/sun_time_words.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

constexpr int MinutesPerDay = 24 * 60;
// None of these words is the beginning of another, so the prefix searches below give the same
// answer in any order.
constexpr std::array<SunEvent, 4> Events = {SunEvent::Dawn, SunEvent::Sunrise, SunEvent::Sunset,
                                            SunEvent::Dusk};
constexpr char SunTimeExpected[] =
    "dawn, sunrise, sunset or dusk, with an offset such as +00:30 or -00:15 if wanted";

std::string Lower(std::string_view word) {
    std::string lower(word);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// One or two digits only, so the value cannot overflow; a sign or a space is refused.
std::optional<int> Digits(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ClockText(int minuteOfDay) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
    return text;
}

// "dusk", "dusk+00:30", "sunrise-00:15".
std::optional<SunTimeWords> ParseSunWord(std::string_view word) {
    const std::string lower = Lower(word);
    for (SunEvent event : Events) {
        const std::string_view name = SunEventWord(event);
        if (!std::string_view(lower).starts_with(name)) continue;
        const std::string_view rest = std::string_view(lower).substr(name.size());
        SunTimeWords words;
        words.event = event;
        if (rest.empty()) return words;
        // The match above is only a prefix, so "duskish" gets this far and is refused here for
        // having no sign.
        if (rest[0] != '+' && rest[0] != '-') return std::nullopt;
        const auto offset = ParseClockTime(rest.substr(1));
        if (!offset) return std::nullopt;
        words.offsetMinutes = rest[0] == '-' ? -*offset : *offset;
        return words;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ParseClockTime(std::string_view word) {
    const auto colon = word.find(':');
    // Counting the colon, three characters must remain, so minutes need two digits while the hour
    // may have one: "0:30" gives 30, "17:5" is refused.
    if (colon == std::string_view::npos || word.size() - colon != 3) return std::nullopt;
    const auto hour = Digits(word.substr(0, colon));
    const auto minute = Digits(word.substr(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return *hour * 60 + *minute;
}

// Only the prefix is tested: "dusk*00:30" counts as a sun word here, though ParseSunTimeWords
// refuses it.
bool IsSunTimeWord(std::string_view word) {
    const std::string lower = Lower(word);
    for (SunEvent event : Events)
        if (std::string_view(lower).starts_with(SunEventWord(event))) return true;
    return false;
}

SunTimeParse ParseSunTimeWords(std::span<const std::string> words) {
    SunTimeParse parse;
    const auto wrong = [&parse](std::size_t at, std::string expected) {
        parse.words.reset();
        parse.wrongAt = at;
        parse.expected = std::move(expected);
        return parse;
    };
    if (words.empty()) return wrong(0, SunTimeExpected);
    const auto sun = ParseSunWord(words[0]);
    if (!sun) return wrong(0, SunTimeExpected);
    SunTimeWords result = *sun;
    std::size_t next = 1;
    while (next < words.size()) {
        const std::string bound = Lower(words[next]);
        // Choosing the field by pointer lets both bounds share the checks below and come in either
        // order.
        std::optional<int>* into = bound == "not-before"  ? &result.notBefore
                                   : bound == "not-after" ? &result.notAfter
                                                          : nullptr;
        // Any other word ends the sun time and is left to the caller, who finds it at index
        // `used`.
        if (into == nullptr) break;
        if (into->has_value()) return wrong(next, "each of not-before and not-after once");
        const auto time = next + 1 < words.size() ? ParseClockTime(words[next + 1]) : std::nullopt;
        // When the time is missing, wrongAt equals words.size(), so check it before using it as an
        // index.
        if (!time) return wrong(next + 1, "a time HH:MM from 00:00 to 23:59");
        *into = *time;
        next += 2;
    }
    // Equal bounds are allowed and fix the time. After "dusk not-before 18:00 not-after 17:00"
    // next is 5, so wrongAt is 4, the last time read.
    if (result.notBefore && result.notAfter && *result.notBefore > *result.notAfter)
        return wrong(next - 1, "not-before no later than not-after");
    parse.words = result;
    parse.used = next;
    return parse;
}

std::string SunTimeText(const SunTimeWords& words) {
    std::string text = SunEventWord(words.event);
    // A zero offset is dropped, so "dusk+00:00" is written back as "dusk".
    if (words.offsetMinutes != 0) {
        text += words.offsetMinutes < 0 ? '-' : '+';
        text += ClockText(words.offsetMinutes < 0 ? -words.offsetMinutes : words.offsetMinutes);
    }
    if (words.notBefore) text += " not-before " + ClockText(*words.notBefore);
    if (words.notAfter) text += " not-after " + ClockText(*words.notAfter);
    return text;
}

ResolvedTime ResolveSunTime(const SunTimeWords& words, const Location& where,
                            const LocalDate& date) {
    const SunTime sun = LocalSunTime(words.event, where, date);
    if (!sun.minuteOfDay) return {std::nullopt, sun.whyNot};
    // This may leave 0..1439 for now: dusk at 17:04 plus eight hours is 1024 + 480 = 1504, which a
    // not-after of 23:30 brings back to 1410. Checking the range before the bounds would refuse
    // that time.
    int minute = *sun.minuteOfDay + words.offsetMinutes;
    if (words.notBefore && minute < *words.notBefore) minute = *words.notBefore;
    if (words.notAfter && minute > *words.notAfter) minute = *words.notAfter;
    if (minute < 0 || minute >= MinutesPerDay)
        return {std::nullopt, SunTimeText(words) + " on " + LocalDateText(date) + " (" +
                                  SunEventWord(words.event) + " " + ClockText(*sun.minuteOfDay) +
                                  ") falls on another day"};
    return {minute, {}};
}
