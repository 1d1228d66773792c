// Timers > Edit: steps through the TimerTable by event number, shows an entry's
// fields, stores them back (Set) or empties the entry (Clear). Works on the table
// in memory only; nothing goes to the controller and EventsChanged is not touched.
#include "schedule/edit_timers_dialog.h"

#include <array>
#include <cstring>

#include "platform/pm.h"
#include "resources/resource_ids.h"
#include "schedule/timer_table.h"

namespace {

constexpr std::array<const char*, 17> HouseItems = {" ", "A", "B", "C", "D", "E", "F", "G", "H",
                                                    "I", "J", "K", "L", "M", "N", "O", "P"};
constexpr std::array<const char*, 11> DayItems = {
    " ",        "Sunday", "Monday",   "Tuesday", "Wednesday", "Thursday",
    "Friday",   "Saturday", "Everyday", "Today", "Tomorrow"};
constexpr std::array<const char*, 4> FunctionItems = {" ", "On", "Off", "Dim"};
constexpr std::array<const char*, 3> ModeItems = {" ", "Normal", "Security"};

// Day bits of the day items 1..8 (Sunday .. Everyday); Today and Tomorrow are mode flags.
constexpr std::array<Byte, 8> DayItemBits = {DaySunday,   DayMonday, DayTuesday,  DayWednesday,
                                             DayThursday, DayFriday, DaySaturday, DayEveryday};
constexpr LONG DayToday = 9;
constexpr LONG DayTomorrow = 10;
constexpr Byte OneTimeFlags = ModeToday | ModeTomorrow;

// Buffer sizes of the text queries: the house letter, and the longest day text.
constexpr USHORT HouseTextSize = 2;
constexpr USHORT ItemTextSize = 10;

constexpr USHORT SliderTickSize = 5;

template <std::size_t N>
void SetItems(HWND dialog, ULONG id, const std::array<const char*, N>& items) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETARRAY, MPFROMP(items.data()),
                      MPFROMLONG(static_cast<LONG>(N)));
}

void SetValue(HWND dialog, ULONG id, LONG value) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
}

LONG QueryNumber(HWND dialog, ULONG id) {
    LONG value = 0;
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

template <std::size_t Size>
void QueryText(HWND dialog, ULONG id, std::array<char, Size>& text) {
    text.fill(0);
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(text.data()),
                      MPFROM2SHORT(static_cast<USHORT>(Size), SPBQ_UPDATEIFVALID));
}

LONG QuerySlider(HWND dialog) {
    const MRESULT position =
        WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_QUERYSLIDERINFO,
                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0);
    return SHORT1FROMMR(position);
}

void SetSlider(HWND dialog, LONG position) {
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                      MPFROMLONG(position));
}

// The dialog keeps no event number of its own: the spin button holds it.
int EventNumberShown(HWND dialog) {
    const LONG n = QueryNumber(dialog, IDC_EVENTNUMBER);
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
    for (std::size_t i = 0; i < DayItemBits.size(); ++i)
        if (event.days == DayItemBits[i]) return static_cast<LONG>(i + 1);
    if (event.days == 0 && (event.mode & ModeToday) != 0) return DayToday;
    if (event.days == 0 && (event.mode & ModeTomorrow) != 0) return DayTomorrow;
    return 0;
}

// Normal or Security by the low bit; the one-time flags are shown in the day field.
void ShowMode(HWND dialog, Byte mode) {
    const int kind = (mode & 0x0F) & ~OneTimeFlags;
    if (kind == ModeNormal) SetValue(dialog, IDC_MODE, 1);
    if (kind == ModeSecurity) SetValue(dialog, IDC_MODE, 2);
}

void ShowFunction(HWND dialog, Byte levelFunction) {
    const int function = levelFunction & 0x0F;
    if (function == FunctionOn) SetValue(dialog, IDC_FUNCTION, 1);
    if (function == FunctionOff) SetValue(dialog, IDC_FUNCTION, 2);
    if (function == FunctionDim) SetValue(dialog, IDC_FUNCTION, 3);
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

// The fields into the entry. A blank house, mode or day leaves the entry's byte
// as it was, so only what the user chose is changed.
void StoreFields(HWND dialog, TimerFrame& entry, int eventNumber) {
    EventRecord& event = entry.event;
    entry.sync.fill(0xFF);

    std::array<char, HouseTextSize> house;
    QueryText(dialog, IDC_HOUSE, house);
    if (house[0] >= 'A' && house[0] <= 'P') event.house = HouseCode(house[0]);

    const UnitPair units = UnitBytes(static_cast<int>(QueryNumber(dialog, IDC_UNIT)));
    event.unitsLow = units.unitsLow;
    event.unitsHigh = units.unitsHigh;

    std::array<char, ItemTextSize> text;
    QueryText(dialog, IDC_MODE, text);
    if (std::strcmp(text.data(), ModeItems[1]) == 0) event.mode = ModeNormal;
    if (std::strcmp(text.data(), ModeItems[2]) == 0) event.mode = ModeSecurity;

    QueryText(dialog, IDC_DAY, text);
    for (std::size_t i = 0; i < DayItemBits.size(); ++i) {
        if (std::strcmp(text.data(), DayItems[i + 1]) == 0) {
            event.days = DayItemBits[i];
            // A day of the week replaces a one-time day.
            event.mode = static_cast<Byte>(event.mode & ~OneTimeFlags);
        }
    }
    // One flag at a time: Today replaces Tomorrow and the other way round.
    if (std::strcmp(text.data(), DayItems[DayToday]) == 0) {
        event.days = 0;
        event.mode = static_cast<Byte>((event.mode & ~OneTimeFlags) | ModeToday);
    }
    if (std::strcmp(text.data(), DayItems[DayTomorrow]) == 0) {
        event.days = 0;
        event.mode = static_cast<Byte>((event.mode & ~OneTimeFlags) | ModeTomorrow);
    }

    event.hour = static_cast<Byte>(QueryNumber(dialog, IDC_HOUR));
    event.minute = static_cast<Byte>(QueryNumber(dialog, IDC_MINUTE));

    QueryText(dialog, IDC_FUNCTION, text);
    Byte function = FunctionDim;
    if (std::strcmp(text.data(), FunctionItems[1]) == 0) function = FunctionOn;
    if (std::strcmp(text.data(), FunctionItems[2]) == 0) function = FunctionOff;
    const int level = LevelFromSlider(static_cast<int>(QuerySlider(dialog)));
    event.levelFunction = static_cast<Byte>(level * 16 + function);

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

MRESULT InitDialog(HWND dialog) {
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETTICKSIZE,
                      MPFROM2SHORT(SMA_SETALLTICKS, SliderTickSize), 0);
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETSCALETEXT, MPFROMSHORT(0), MPFROMP("0"));
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETSCALETEXT, MPFROMSHORT(5), MPFROMP("5"));
    WinSendDlgItemMsg(dialog, IDC_SLIDER, SLM_SETSCALETEXT, MPFROMSHORT(10), MPFROMP("10"));

    SetItems(dialog, IDC_HOUSE, HouseItems);
    const TimerFrame& first = TimerTable[0];
    ShowHouse(dialog, first.event.house);
    WinSendDlgItemMsg(dialog, IDC_UNIT, SPBM_SETLIMITS, MPFROMLONG(16), MPFROMLONG(0));
    WinSendDlgItemMsg(dialog, IDC_HOUR, SPBM_SETLIMITS, MPFROMLONG(23), MPFROMLONG(0));
    SetValue(dialog, IDC_HOUR, first.event.hour);
    WinSendDlgItemMsg(dialog, IDC_MINUTE, SPBM_SETLIMITS, MPFROMLONG(59), MPFROMLONG(0));
    SetValue(dialog, IDC_MINUTE, first.event.minute);
    SetItems(dialog, IDC_DAY, DayItems);
    SetItems(dialog, IDC_FUNCTION, FunctionItems);
    SetItems(dialog, IDC_MODE, ModeItems);
    WinSendDlgItemMsg(dialog, IDC_EVENTNUMBER, SPBM_SETLIMITS,
                      MPFROMLONG(TimerEventCount - 1), MPFROMLONG(0));
    return 0;
}

MRESULT EventNumberChanged(HWND dialog) {
    const TimerFrame& entry = EntryShown(dialog);
    if (entry.command == 0) {
        BlankFields(dialog);
        SetSlider(dialog, 0);
        return 0;
    }
    ShowEntry(dialog, entry);
    return 0;
}

}  // namespace

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return InitDialog(dialog);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_EVENTNUMBER && SHORT2FROMMP(mp1) == SPBN_CHANGE)
                return EventNumberChanged(dialog);
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK: {  // Set
                    const int n = EventNumberShown(dialog);
                    StoreFields(dialog, TimerTable[static_cast<std::size_t>(n)], n);
                    return 0;
                }
                case IDC_CLEAR:
                    ClearEntry(EntryShown(dialog));
                    BlankFields(dialog);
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
