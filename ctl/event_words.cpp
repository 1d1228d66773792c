/*
 * Turns day sets, modes and functions into the words of an event line and back. Both directions
 * share one table or one switch, so a word that is written can be read again. Reading ignores case
 * and yields nullopt for an unknown word; writing a mode or function without a word yields
 * nullptr, which callers must check.
 */
#include "ctl/event_words.h"

#include <array>
#include <cctype>

namespace {

struct DayName {
    const char* full;
    const char* brief;
    Byte bit;
};

// Week order as the day bits run: Monday in bit 0 up to Sunday in bit 6.
constexpr std::array<DayName, 7> Week = {{
    {"Monday", "Mon", DayMonday},
    {"Tuesday", "Tue", DayTuesday},
    {"Wednesday", "Wed", DayWednesday},
    {"Thursday", "Thu", DayThursday},
    {"Friday", "Fri", DayFriday},
    {"Saturday", "Sat", DaySaturday},
    {"Sunday", "Sun", DaySunday},
}};

// Gives the place in the week rather than the bit, so that DayPiece can compare and walk the two
// ends of a range.
std::optional<std::size_t> DayIndex(std::string_view word) {
    for (std::size_t i = 0; i < Week.size(); ++i)
        if (SameWord(word, Week[i].full) || SameWord(word, Week[i].brief)) return i;
    return std::nullopt;
}

// One piece of a day list: a day, or two days joined by '-'.
std::optional<Byte> DayPiece(std::string_view piece) {
    const auto dash = piece.find('-');
    if (dash == std::string_view::npos) {
        const auto day = DayIndex(piece);
        if (!day) return std::nullopt;
        return Week[*day].bit;
    }
    const auto first = DayIndex(piece.substr(0, dash));
    const auto last = DayIndex(piece.substr(dash + 1));
    // A range cannot wrap past Sunday: Sat-Mon is 5 to 0 and is refused. "Mon-" fails too, as its
    // empty end matches no day.
    if (!first || !last || *first > *last) return std::nullopt;
    Byte bits = 0;
    for (std::size_t i = *first; i <= *last; ++i) bits = static_cast<Byte>(bits | Week[i].bit);
    return bits;
}

}  // namespace

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char may hold.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

std::string DaySetText(Byte days) {
    // The mask ignores any bit outside the week here, while the single-day test below needs an
    // exact match.
    if ((days & DayEveryday) == DayEveryday) return "Everyday";
    for (const DayName& day : Week)
        if (days == day.bit) return day.full;
    std::string text;
    std::size_t i = 0;
    while (i < Week.size()) {
        if ((days & Week[i].bit) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 < Week.size() && (days & Week[end + 1].bit) != 0) ++end;
        if (!text.empty()) text += ',';
        text += Week[i].brief;
        // Three or more days in a row become a range, two stay a list: bits 0, 1, 2 and 4 give
        // "Mon-Wed,Fri", bits 5 and 6 "Sat,Sun". No days give an empty text, which DaySetFromText
        // refuses.
        if (end - i >= 2) {
            text += '-';
            text += Week[end].brief;
        } else if (end == i + 1) {
            text += ',';
            text += Week[end].brief;
        }
        i = end + 1;
    }
    return text;
}

std::optional<Byte> DaySetFromText(std::string_view text) {
    if (SameWord(text, "Everyday")) return DayEveryday;
    Byte days = 0;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // Without a further comma the count is huge and substr cuts it to the rest.
        const auto piece = DayPiece(text.substr(start, comma - start));
        if (!piece) return std::nullopt;
        days = static_cast<Byte>(days | *piece);
        if (comma == std::string_view::npos) return days;
        start = comma + 1;
    }
}

const char* ModeWord(Byte mode) {
    switch (mode) {
        case ModeNormal:
            return "Normal";
        case ModeSecurity:
            return "Security";
        case ModeCleared:
            return "Clear";
    }
    return nullptr;
}

std::optional<Byte> ModeFromWord(std::string_view word) {
    // List only modes ModeWord knows: a nullptr cannot become a string_view.
    for (Byte mode : {ModeNormal, ModeSecurity, ModeCleared})
        if (SameWord(word, ModeWord(mode))) return mode;
    return std::nullopt;
}

const char* FunctionWord(Byte function) {
    switch (function) {
        case FunctionOn:
            return "On";
        case FunctionOff:
            return "Off";
        case FunctionDim:
            return "Dim";
    }
    return nullptr;
}

std::optional<Byte> FunctionFromWord(std::string_view word) {
    for (Byte function : {FunctionOn, FunctionOff, FunctionDim})
        if (SameWord(word, FunctionWord(function))) return function;
    return std::nullopt;
}
