// Timers > Edit: steps through the timer table by event number, shows an entry's
// fields, stores them back (Set) or empties the entry (Clear). Works on the table
// in memory only; nothing goes to the controller. Set and Clear mark the table
// unsaved, since until a save their changes exist nowhere else.
#include "dialogs/edit_timers_dialog.h"

#include <array>

#include "dialogs/dialog_controls.h"
#include "dialogs/event_fields.h"
#include "dialogs/timers_in_hand.h"
#include "link/timer_table.h"
#include "platform/pm.h"
#include "resources/resource_ids.h"

namespace {

constexpr Byte OneTimeFlags = ModeToday | ModeTomorrow;

TimerFrame& EntryShown(HWND dialog) {
    return (*TimersOf(dialog).table)[static_cast<std::size_t>(EventNumberField(dialog))];
}

// The day field into `days` and the one-time flags of `mode`; blank leaves both.
void StoreDay(const DayName* day, EventRecord& event) {
    if (day == nullptr) return;
    event.days = day->days;
    // One day at a time: a weekday drops a one-time flag, Today replaces Tomorrow.
    event.mode = static_cast<Byte>((event.mode & ~OneTimeFlags) | day->modeFlag);
}

// The fields into the entry, which becomes a set entry. A blank house, mode or
// day leaves the entry's byte as it was, so only what the user chose is changed.
void StoreFields(HWND dialog, TimerFrame& entry, int eventNumber) {
    const EventFields fields = ReadEventFields(dialog);
    EventRecord event = entry.event;

    if (fields.houseLetter) event.house = HouseCode(*fields.houseLetter);

    const UnitPair units = UnitBytes(fields.unit);
    event.unitsLow = units.unitsLow;
    event.unitsHigh = units.unitsHigh;

    if (fields.mode) event.mode = *fields.mode;
    StoreDay(fields.day, event);

    event.hour = static_cast<Byte>(fields.hour);
    event.minute = static_cast<Byte>(fields.minute);
    event.levelFunction = static_cast<Byte>(fields.level * 16 + fields.function);

    entry = SetEventEntry(eventNumber, event);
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
        BlankEventFields(dialog);
        SetSliderPosition(dialog, IDC_SLIDER, 0);
        return 0;
    }
    ShowEventFields(dialog, entry.event);
    return 0;
}

// Event 0 as the dialog opens. A set entry shows whole, so that Set at once
// stores it as it was. An empty one shows its house byte, hour and minute like
// any entry and leaves the other fields blank: in a table of zeros the house
// byte 0x00 is the code of M.
MRESULT InitDialog(HWND dialog) {
    SetUpEventFields(dialog, EventFieldLists::WithBlank);
    const TimerFrame& entry = (*TimersOf(dialog).table)[0];
    if (entry.command != 0) {
        ShowEventFields(dialog, entry.event);
        return 0;
    }
    ShowOpeningFields(dialog, entry.event);
    return 0;
}

}  // namespace

MRESULT EditTimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            KeepTimersInHand(dialog, mp2);
            return InitDialog(dialog);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_EVENTNUMBER && SHORT2FROMMP(mp1) == SPBN_CHANGE)
                return ShowEntryOfEventNumber(dialog);
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK: {  // Set
                    const int n = EventNumberField(dialog);
                    StoreFields(dialog, EntryShown(dialog), n);
                    *TimersOf(dialog).eventsChanged = true;
                    return 0;
                }
                case IDC_CLEAR:
                    ClearEntry(EntryShown(dialog));
                    BlankEventFields(dialog);
                    *TimersOf(dialog).eventsChanged = true;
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
