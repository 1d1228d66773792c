// The controls for one timer event's fields, shared by the Timers dialog (which
// programs an event in the controller) and Edit Timers (which edits the table in
// memory): how they are set up, what they read back as, and how an event shows.
#pragma once

#include <array>
#include <optional>

#include "link/event_names.h"
#include "link/timer_table.h"
#include "platform/pm_types.h"

// The lists the day, function and mode spins step through.
inline constexpr auto DayTexts = NameTexts(DayNames);
inline constexpr auto FunctionTexts = NameTexts(FunctionNames);
inline constexpr auto ModeTexts = NameTexts<CodeName, ModeNames.size(), ChosenModeCount>(ModeNames);

// Timers always has a value in every field; Edit Timers starts each list with a
// blank item (index 0, "not chosen") and lets the unit be 0, so that an empty
// entry shows as empty.
enum class EventFieldLists { Plain, WithBlank };

void SetUpEventFields(HWND dialog, EventFieldLists lists);

// The fields as the controls show them. A blank or unknown house, mode or day
// reads as nothing; a blank function reads as Dim.
struct EventFields {
    std::optional<char> houseLetter;  // 'A'..'P'
    int unit = 0;
    int hour = 0;
    int minute = 0;
    std::optional<Byte> mode;  // ModeNormal or ModeSecurity
    const DayName* day = nullptr;
    Byte function = FunctionDim;
    int level = 0;  // 0..15, from the slider
};

EventFields ReadEventFields(HWND dialog);
// The event number spin; its limits keep it within the table.
int EventNumberField(HWND dialog);

// An event into controls set up WithBlank. A house, mode or function byte that
// names nothing leaves its field as it was; days that name no item show blank.
void ShowEventFields(HWND dialog, const EventRecord& event);
// Every field but the slider and the event number back to blank or 0.
void BlankEventFields(HWND dialog);
// What Edit Timers shows of an empty event 0 as it opens: the house by its byte
// (as ShowEventFields does), the hour and the minute; every other field stays
// as set up, blank or 0.
void ShowOpeningFields(HWND dialog, const EventRecord& event);
