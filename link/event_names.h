// The names a timer event's day, mode and function go by, in one table each:
// the reports decode bytes into them, the dialogs list them in their spin
// buttons and read them back, and mivractl writes and reads them in timer text.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "link/encodings.h"

// A day name gives an event's day bits, or for a one-time event no day bits
// and a flag in its mode byte.
struct DayName {
    const char* text;
    Byte days;
    Byte modeFlag;
};

// In the order the dialogs list them: the week from Sunday, then Everyday and
// the two one-time days.
inline constexpr std::array<DayName, 10> DayNames = {{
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

// A mode byte or a function code and its name.
struct CodeName {
    const char* text;
    Byte code;
};

// The modes a person can choose come first; "Clear" is what a cleared event's
// mode byte reads as.
inline constexpr std::array<CodeName, 3> ModeNames = {{
    {"Normal", ModeNormal},
    {"Security", ModeSecurity},
    {"Clear", ModeCleared},
}};
inline constexpr std::size_t ChosenModeCount = 2;

inline constexpr std::array<CodeName, 3> FunctionNames = {{
    {"On", FunctionOn},
    {"Off", FunctionOff},
    {"Dim", FunctionDim},
}};

// Only the names' texts, in the same order: what a spin button steps through.
template <typename Name, std::size_t N, std::size_t Count = N>
constexpr std::array<const char*, Count> NameTexts(const std::array<Name, N>& names) {
    static_assert(Count <= N);
    std::array<const char*, Count> texts{};
    for (std::size_t i = 0; i < Count; ++i) texts[i] = names[i].text;
    return texts;
}

// The name of exactly these day bits: one weekday or Everyday; null for none
// or any other set.
const char* DayBitsName(Byte days);
// What an event without day bits is by its mode's one-time flag: "Today",
// "Tomorrow", or "Past event" once the controller has run it.
const char* OneTimeDayName(Byte mode);
// The name of a mode byte or function code; null for a byte with none.
const char* ModeName(Byte mode);
const char* FunctionName(Byte function);

// The name with exactly this text, or nothing.
const DayName* FindDayName(std::string_view text);
std::optional<Byte> ModeFromName(std::string_view text);
std::optional<Byte> FunctionFromName(std::string_view text);
