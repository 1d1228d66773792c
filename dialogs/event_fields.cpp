#include "dialogs/event_fields.h"

#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/spin_texts.h"
#include "platform/pm.h"
#include "resources/resource_ids.h"

namespace {

// Each list with the blank item in front: item k + 1 is text k of the plain list.
template <std::size_t N>
constexpr std::array<const char*, N + 1> WithBlank(const std::array<const char*, N>& items) {
    std::array<const char*, N + 1> list{" "};
    for (std::size_t i = 0; i < N; ++i) list[i + 1] = items[i];
    return list;
}

constexpr auto HouseItems = WithBlank(HouseLetters);
constexpr auto DayItems = WithBlank(DayTexts);
constexpr auto FunctionItems = WithBlank(FunctionTexts);
constexpr auto ModeItems = WithBlank(ModeTexts);
constexpr LONG BlankItem = 0;

// Buffer sizes of the text queries: the house letter, and the longest day text.
constexpr USHORT HouseTextSize = 2;
constexpr USHORT ItemTextSize = 10;

constexpr std::array<ScaleText, 3> SliderScale = {{{0, "0"}, {5, "5"}, {10, "10"}}};

void SetValue(HWND dialog, ULONG id, LONG value) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), MPVOID);
}

// The item after the blank one that holds this code's name, if any.
template <std::size_t N>
void ShowCode(HWND dialog, ULONG id, const std::array<CodeName, N>& names, std::size_t shown,
              Byte code) {
    for (std::size_t i = 0; i < shown && i < N; ++i)
        if (names[i].code == code) SetValue(dialog, id, static_cast<LONG>(i + 1));
}

// A house byte selects item k when it sits at position k of the reverse house
// table (0xFF the blank item).
void ShowHouse(HWND dialog, Byte house) {
    for (std::size_t k = 0; k < ReverseHouseTable.size(); ++k) {
        if (ReverseHouseTable[k] == house) {
            SetValue(dialog, IDC_HOUSE, static_cast<LONG>(k));
            return;
        }
    }
}

// The day item an entry shows: its single day or Everyday; for a one-time
// event (no day bits) Today or Tomorrow by its mode flag; otherwise blank.
LONG DayItemOf(const EventRecord& event) {
    for (std::size_t i = 0; i < DayNames.size(); ++i) {
        const DayName& name = DayNames[i];
        const bool matches = name.modeFlag == 0
                                 ? event.days == name.days
                                 : event.days == 0 && (event.mode & name.modeFlag) != 0;
        if (matches) return static_cast<LONG>(i + 1);
    }
    return BlankItem;
}

}  // namespace

void SetUpEventFields(HWND dialog, EventFieldLists lists) {
    const bool blank = lists == EventFieldLists::WithBlank;
    SetUpSliderScale(dialog, IDC_SLIDER, SliderScale);
    SetSpinArray(dialog, IDC_HOUSE,
                 blank ? std::span<const char* const>(HouseItems) : HouseLetters);
    SetSpinLimits(dialog, IDC_UNIT, 16, blank ? 0 : 1);
    SetSpinLimits(dialog, IDC_HOUR, 23, 0);
    SetSpinLimits(dialog, IDC_MINUTE, 59, 0);
    SetSpinArray(dialog, IDC_DAY, blank ? std::span<const char* const>(DayItems) : DayTexts);
    SetSpinArray(dialog, IDC_FUNCTION,
                 blank ? std::span<const char* const>(FunctionItems) : FunctionTexts);
    SetSpinArray(dialog, IDC_MODE, blank ? std::span<const char* const>(ModeItems) : ModeTexts);
    SetSpinLimits(dialog, IDC_EVENTNUMBER, TimerEventCount - 1, 0);
}

EventFields ReadEventFields(HWND dialog) {
    EventFields fields;
    const std::string house = QuerySpinText(dialog, IDC_HOUSE, HouseTextSize);
    if (house.size() == 1 && house[0] >= 'A' && house[0] <= 'P') fields.houseLetter = house[0];
    fields.unit = static_cast<int>(QuerySpinNumber(dialog, IDC_UNIT));
    fields.hour = static_cast<int>(QuerySpinNumber(dialog, IDC_HOUR));
    fields.minute = static_cast<int>(QuerySpinNumber(dialog, IDC_MINUTE));
    fields.mode = ModeFromName(QuerySpinText(dialog, IDC_MODE, ItemTextSize));
    fields.day = FindDayName(QuerySpinText(dialog, IDC_DAY, ItemTextSize));
    fields.function =
        FunctionFromName(QuerySpinText(dialog, IDC_FUNCTION, ItemTextSize)).value_or(FunctionDim);
    fields.level = LevelFromSlider(QuerySliderPosition(dialog, IDC_SLIDER));
    return fields;
}

int EventNumberField(HWND dialog) {
    const LONG n = QuerySpinNumber(dialog, IDC_EVENTNUMBER);
    return n >= 0 && n < TimerEventCount ? static_cast<int>(n) : 0;
}

void ShowEventFields(HWND dialog, const EventRecord& event) {
    ShowHouse(dialog, event.house);
    SetValue(dialog, IDC_HOUR, event.hour);
    SetValue(dialog, IDC_MINUTE, event.minute);
    SetValue(dialog, IDC_UNIT, UnitFromBytes(event.unitsLow, event.unitsHigh));
    // Normal or Security by the low bit; the one-time flags show in the day field.
    ShowCode(dialog, IDC_MODE, ModeNames, ChosenModeCount, static_cast<Byte>(event.mode & 0x09));
    SetSliderPosition(dialog, IDC_SLIDER, SliderFromLevel(event.levelFunction >> 4));
    ShowCode(dialog, IDC_FUNCTION, FunctionNames, FunctionNames.size(),
             static_cast<Byte>(event.levelFunction & 0x0F));
    SetValue(dialog, IDC_DAY, DayItemOf(event));
}

void BlankEventFields(HWND dialog) {
    SetValue(dialog, IDC_HOUR, 0);
    SetValue(dialog, IDC_MINUTE, 0);
    SetValue(dialog, IDC_HOUSE, BlankItem);
    SetValue(dialog, IDC_UNIT, 0);
    SetValue(dialog, IDC_DAY, BlankItem);
    SetValue(dialog, IDC_MODE, BlankItem);
    SetValue(dialog, IDC_FUNCTION, BlankItem);
}

void ShowOpeningFields(HWND dialog, const EventRecord& event) {
    ShowHouse(dialog, event.house);
    SetValue(dialog, IDC_HOUR, event.hour);
    SetValue(dialog, IDC_MINUTE, event.minute);
}
