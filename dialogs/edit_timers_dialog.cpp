// Timers > Edit: steps through the TimerTable by event number, shows an entry's
// fields, stores them back (Set) or empties the entry (Clear). Works on the table
// in memory only; nothing goes to the controller. Set and Clear mark the table
// unsaved, since until a save their changes exist nowhere else.
#include "dialogs/edit_timers_dialog.h"

#include <array>
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/spin_texts.h"
#include "platform/pm.h"
#include "resources/resource_ids.h"
#include "schedule/timer_table.h"

namespace {

// The dialog's lists start with a blank item: index 0 means "not chosen".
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

constexpr LONG FunctionOnItem = 1;
constexpr LONG FunctionOffItem = 2;
constexpr LONG FunctionDimItem = 3;
constexpr LONG NormalItem = 1;
constexpr LONG SecurityItem = 2;
constexpr Byte OneTimeFlags = ModeToday | ModeTomorrow;

// Buffer sizes of the text queries: the house letter, and the longest day text.
constexpr USHORT HouseTextSize = 2;
constexpr USHORT ItemTextSize = 10;

constexpr std::array<ScaleText, 3> SliderScale = {{{0, "0"}, {5, "5"}, {10, "10"}}};

void SetValue(HWND dialog, ULONG id, LONG value) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), MPVOID);
}

void SetSlider(HWND dialog, LONG position) {
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                      MPFROMLONG(position));
}

// The dialog keeps no event number of its own: the spin button holds it.
int EventNumberShown(HWND dialog) {
    const LONG n = QuerySpinNumber(dialog, IDC_EVENTNUMBER);
    return n >= 0 && n < TimerEventCount ? static_cast<int>(n) : 0;  // its limits keep it in range
}

TimerFrame& EntryShown(HWND dialog) {
    return TimerTable[static_cast<std::size_t>(EventNumberShown(dialog))];
}

// A house byte selects item k when it sits at position k of the reverse house
// table (0xFF the blank item); any other byte leaves the field as it was.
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
    for (std::size_t i = 0; i < DayChoices.size(); ++i) {
        const DayChoice& choice = DayChoices[i];
        const bool matches = choice.modeFlag == 0
                                 ? event.days == choice.days
                                 : event.days == 0 && (event.mode & choice.modeFlag) != 0;
        if (matches) return static_cast<LONG>(i + 1);
    }
    return 0;
}

// Normal or Security by the low bit; the one-time flags are shown in the day field.
void ShowMode(HWND dialog, Byte mode) {
    const int kind = (mode & 0x0F) & ~OneTimeFlags;
    if (kind == ModeNormal) SetValue(dialog, IDC_MODE, NormalItem);
    if (kind == ModeSecurity) SetValue(dialog, IDC_MODE, SecurityItem);
}

void ShowFunction(HWND dialog, Byte levelFunction) {
    const int function = levelFunction & 0x0F;
    if (function == FunctionOn) SetValue(dialog, IDC_FUNCTION, FunctionOnItem);
    if (function == FunctionOff) SetValue(dialog, IDC_FUNCTION, FunctionOffItem);
    if (function == FunctionDim) SetValue(dialog, IDC_FUNCTION, FunctionDimItem);
}

void ShowEntry(HWND dialog, const TimerFrame& entry) {
    const EventRecord& event = entry.event;
    ShowHouse(dialog, event.house);
    SetValue(dialog, IDC_HOUR, event.hour);
    SetValue(dialog, IDC_MINUTE, event.minute);
    SetValue(dialog, IDC_UNIT, UnitFromBytes(event.unitsLow, event.unitsHigh));
    ShowMode(dialog, event.mode);
    SetSlider(dialog, SliderFromLevel(event.levelFunction >> 4));
    ShowFunction(dialog, event.levelFunction);
    SetValue(dialog, IDC_DAY, DayItemOf(event));
}

// Every field but the slider and the event number back to blank or 0.
void BlankFields(HWND dialog) {
    SetValue(dialog, IDC_HOUR, 0);
    SetValue(dialog, IDC_MINUTE, 0);
    SetValue(dialog, IDC_HOUSE, 0);
    SetValue(dialog, IDC_UNIT, 0);
    SetValue(dialog, IDC_DAY, 0);
    SetValue(dialog, IDC_MODE, 0);
    SetValue(dialog, IDC_FUNCTION, 0);
}

// The day field into `days` and the one-time flags of `mode`; blank leaves both.
void StoreDay(const std::string& text, EventRecord& event) {
    for (const DayChoice& choice : DayChoices) {
        if (text != choice.text) continue;
        event.days = choice.days;
        // One day at a time: a weekday drops a one-time flag, Today replaces Tomorrow.
        event.mode = static_cast<Byte>((event.mode & ~OneTimeFlags) | choice.modeFlag);
    }
}

// The fields into the entry. A blank house, mode or day leaves the entry's byte
// as it was, so only what the user chose is changed.
void StoreFields(HWND dialog, TimerFrame& entry, int eventNumber) {
    EventRecord& event = entry.event;
    entry.sync.fill(0xFF);

    const std::string house = QuerySpinText(dialog, IDC_HOUSE, HouseTextSize);
    if (house.size() == 1 && house[0] >= 'A' && house[0] <= 'P') event.house = HouseCode(house[0]);

    const UnitPair units = UnitBytes(static_cast<int>(QuerySpinNumber(dialog, IDC_UNIT)));
    event.unitsLow = units.unitsLow;
    event.unitsHigh = units.unitsHigh;

    const std::string mode = QuerySpinText(dialog, IDC_MODE, ItemTextSize);
    if (mode == ModeItems[NormalItem]) event.mode = ModeNormal;
    if (mode == ModeItems[SecurityItem]) event.mode = ModeSecurity;

    StoreDay(QuerySpinText(dialog, IDC_DAY, ItemTextSize), event);

    event.hour = static_cast<Byte>(QuerySpinNumber(dialog, IDC_HOUR));
    event.minute = static_cast<Byte>(QuerySpinNumber(dialog, IDC_MINUTE));

    const std::string function = QuerySpinText(dialog, IDC_FUNCTION, ItemTextSize);
    Byte code = FunctionDim;  // "Dim", and a blank field
    if (function == FunctionItems[FunctionOnItem]) code = FunctionOn;
    if (function == FunctionItems[FunctionOffItem]) code = FunctionOff;
    const int level = LevelFromSlider(QuerySliderPosition(dialog, IDC_SLIDER));
    event.levelFunction = static_cast<Byte>(level * 16 + code);

    entry.command = CommandSetEvent;
    const AddressPair address = EventAddress(eventNumber);
    entry.addressLow = address.addressLow;
    entry.addressHigh = address.addressHigh;
    entry.checksum = EventChecksum(event);
}

// Everything after the sync run becomes zero; the sync run stays as it was.
void ClearEntry(TimerFrame& entry) {
    const std::array<Byte, 16> sync = entry.sync;
    entry = TimerFrame{};
    entry.sync = sync;
}

// The entry under the event number, as browsing to it shows it: an empty entry
// blanks every field.
MRESULT ShowEntryOfEventNumber(HWND dialog) {
    const TimerFrame& entry = EntryShown(dialog);
    if (entry.command == 0) {
        BlankFields(dialog);
        SetSlider(dialog, 0);
        return 0;
    }
    ShowEntry(dialog, entry);
    return 0;
}

MRESULT InitDialog(HWND dialog) {
    SetUpSliderScale(dialog, IDC_SLIDER, SliderScale);
    SetSpinArray(dialog, IDC_HOUSE, HouseItems);
    SetSpinLimits(dialog, IDC_UNIT, 16, 0);
    SetSpinLimits(dialog, IDC_HOUR, 23, 0);
    SetSpinLimits(dialog, IDC_MINUTE, 59, 0);
    SetSpinArray(dialog, IDC_DAY, DayItems);
    SetSpinArray(dialog, IDC_FUNCTION, FunctionItems);
    SetSpinArray(dialog, IDC_MODE, ModeItems);
    SetSpinLimits(dialog, IDC_EVENTNUMBER, TimerEventCount - 1, 0);
    // Event 0 whole, so that Set at once stores it as it was.
    return ShowEntryOfEventNumber(dialog);
}

}  // namespace

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return InitDialog(dialog);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_EVENTNUMBER && SHORT2FROMMP(mp1) == SPBN_CHANGE)
                return ShowEntryOfEventNumber(dialog);
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK: {  // Set
                    const int n = EventNumberShown(dialog);
                    StoreFields(dialog, TimerTable[static_cast<std::size_t>(n)], n);
                    EventsChanged = true;
                    return 0;
                }
                case IDC_CLEAR:
                    ClearEntry(EntryShown(dialog));
                    BlankFields(dialog);
                    EventsChanged = true;
                    return 0;
                case DID_CANCEL:  // Quit
                    WinDismissDlg(dialog, 0);
                    return 0;
                default:
                    return WinDefDlgProc(dialog, msg, mp1, mp2);
            }
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
