// The words a timer event's day, mode and function are written in, both ways.
// Reading is case-insensitive; writing gives the words the events report uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/event_names.h"

// Nonzero day bits as words: one day's name ("Monday"), "Everyday" for all
// seven, else three-letter names in week order from Monday, joined by commas,
// a run of three days or more as a range: "Mon-Fri", "Sat,Sun", "Mon,Wed-Fri".
std::string DaySetText(Byte days);
// The day bits of such words: full names or three-letter names, lists and
// ranges of them (a range runs forward from Monday to Sunday), or "Everyday".
std::optional<Byte> DaySetFromText(std::string_view text);

// An event's days as mivractl words them: a one-time event's day by its mode
// flags, else DaySetText of the day bits ("Bad day" when the eighth bit is set).
std::string EventDaysText(Byte mode, Byte days);

// The mode byte or function code a word names, whatever the case of its letters
// (the names themselves, both ways, are ModeNames and FunctionNames).
std::optional<Byte> ModeFromWord(std::string_view word);
std::optional<Byte> FunctionFromWord(std::string_view word);

// Whether two words are the same but for the case of their letters.
bool SameWord(std::string_view a, std::string_view b);
