/*
 * Converts between an event's bytes and their words, using the name tables for both directions.
 * Day sets go through Week, where a day is an index from 0 for Monday to 6 for Sunday, so a range
 * is a run of indexes. Writing scans the bits for such runs; reading splits at commas, then at a
 * dash, and joins the pieces' bits. One unknown piece fails the whole text.
 */
#include "link/event_words.h"

#include <array>
#include <cctype>

namespace {

// The weekdays in the order their bits run, Monday in bit 0 up to Sunday in
// bit 6, so that a range runs forward from Monday: each one's place in
// DayNames (places, not pointers, so the table needs no relocation and stays
// in read-only memory).
constexpr std::array<std::size_t, 7> Week = [] {
    std::array<std::size_t, 7> week{};
    // Everyday has several bits and the one-time days carry a flag, so only the seven weekdays
    // match a single bit. Sunday, first in DayNames, lands at week[6].
    for (std::size_t i = 0; i < DayNames.size(); ++i)
        for (std::size_t bit = 0; bit < week.size(); ++bit)
            if (DayNames[i].modeFlag == 0 && DayNames[i].days == (1u << bit)) week[bit] = i;
    return week;
}();

std::string_view FullName(std::size_t day) {
    return DayNames[Week[day]].text;
}
// Every day's name starts with its usual three-letter abbreviation.
std::string_view BriefName(std::size_t day) {
    return FullName(day).substr(0, 3);
}
Byte DayBit(std::size_t day) {
    return DayNames[Week[day]].days;
}

template <std::size_t N>
std::optional<Byte> CodeOfWord(const std::array<CodeName, N>& names, std::string_view word) {
    for (const CodeName& name : names)
        if (SameWord(word, name.text)) return name.code;
    return std::nullopt;
}

std::optional<std::size_t> DayIndex(std::string_view word) {
    for (std::size_t i = 0; i < Week.size(); ++i)
        if (SameWord(word, FullName(i)) || SameWord(word, BriefName(i))) return i;
    return std::nullopt;
}

// One piece of a day list: a day, or two days joined by '-'.
std::optional<Byte> DayPiece(std::string_view piece) {
    const auto dash = piece.find('-');
    if (dash == std::string_view::npos) {
        const auto day = DayIndex(piece);
        if (!day) return std::nullopt;
        return DayBit(*day);
    }
    const auto first = DayIndex(piece.substr(0, dash));
    const auto last = DayIndex(piece.substr(dash + 1));
    // A range cannot wrap: "Sat-Mon" runs from 5 to 0 and is refused. "Mon-Wed-Fri" fails too, as
    // "Wed-Fri" is no day.
    if (!first || !last || *first > *last) return std::nullopt;
    Byte bits = 0;
    for (std::size_t i = *first; i <= *last; ++i) bits = static_cast<Byte>(bits | DayBit(i));
    return bits;
}

}  // namespace

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, which a plain char may
        // hold.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

std::string DaySetText(Byte days) {
    if ((days & DayEveryday) == DayEveryday) return DayBitsName(DayEveryday);
    if (const char* name = DayBitsName(days)) return name;
    std::string text;
    std::size_t i = 0;
    while (i < Week.size()) {
        if ((days & DayBit(i)) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 < Week.size() && (days & DayBit(end + 1)) != 0) ++end;
        if (!text.empty()) text += ',';
        text += BriefName(i);
        // The run holds end - i + 1 days. Bits 0x17 give a run of three and a single day:
        // "Mon-Wed,Fri".
        if (end - i >= 2) {
            text += '-';
            text += BriefName(end);
        } else if (end == i + 1) {
            text += ',';
            text += BriefName(end);
        }
        i = end + 1;
    }
    return text;
}

std::string EventDaysText(Byte mode, Byte days) {
    if (days == 0) return OneTimeDayName(mode);
    // This must come before DaySetText, which would read 0xFF as "Everyday".
    if ((days & 0x80) != 0) return "Bad day";
    return DaySetText(days);
}

std::optional<Byte> DaySetFromText(std::string_view text) {
    // Everyday counts only as the whole text; DayPiece does not know it, so "Everyday,Mon" fails.
    if (SameWord(text, DayBitsName(DayEveryday))) return DayEveryday;
    Byte days = 0;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // For the last piece comma is npos, and the huge count makes substr take the rest. An
        // empty piece, as after "Mon,", matches no day.
        const auto piece = DayPiece(text.substr(start, comma - start));
        if (!piece) return std::nullopt;
        days = static_cast<Byte>(days | *piece);
        if (comma == std::string_view::npos) return days;
        start = comma + 1;
    }
}

std::optional<Byte> ModeFromWord(std::string_view word) {
    return CodeOfWord(ModeNames, word);
}

std::optional<Byte> FunctionFromWord(std::string_view word) {
    return CodeOfWord(FunctionNames, word);
}
