// The texts the dialogs' read-only spin buttons step through, and what the
// Timers dialog makes of each day text.
#pragma once

#include <array>

#include "link/encodings.h"

inline constexpr std::array<const char*, 16> HouseLetters = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"};

inline constexpr std::array<const char*, 4> PortNames = {"COM1", "COM2", "COM3", "COM4"};

inline constexpr std::array<const char*, 3> FunctionTexts = {"On", "Off", "Dim"};

inline constexpr std::array<const char*, 2> ModeTexts = {"Normal", "Security"};

// A day text gives the event's day bits and may add a flag to its mode byte.
struct DayChoice {
    const char* text;
    Byte days;
    Byte modeFlag;
};

inline constexpr std::array<DayChoice, 10> DayChoices = {{
    {"Sunday", DaySunday, 0},
    {"Monday", DayMonday, 0},
    {"Tuesday", DayTuesday, 0},
    {"Wednesday", DayWednesday, 0},
    {"Thursday", DayThursday, 0},
    {"Friday", DayFriday, 0},
    {"Saturday", DaySaturday, 0},
    {"Everyday", DayEveryday, 0},
    {"Today", 0, ModeToday},
    {"Tomorrow", 0, ModeTomorrow},
}};

// The day texts alone, in the order the spin shows them.
inline constexpr std::array<const char*, DayChoices.size()> DayTexts = [] {
    std::array<const char*, DayChoices.size()> texts{};
    for (std::size_t i = 0; i < DayChoices.size(); ++i) texts[i] = DayChoices[i].text;
    return texts;
}();
