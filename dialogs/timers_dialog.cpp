#include "dialogs/timers_dialog.h"

#include "dialogs/event_fields.h"
#include "dialogs/timers_in_hand.h"
#include "link/exchange.h"
#include "link/timer_table.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

namespace {

void Open(HWND dialog) {
    SetUpEventFields(dialog, EventFieldLists::Plain);
}

// Each press fills a request of its own: Set writes every field a timer event
// reads, Clear the event number and the mode, which is all a cleared event reads.
// The day step comes after the mode step: Today and Tomorrow add their flag
// to the mode just read.
void Set(HWND dialog) {
    Cp290Request request;
    const EventFields fields = ReadEventFields(dialog);
    if (fields.houseLetter) request.houseLetter = {*fields.houseLetter, '\0'};
    request.eventNumber = EventNumberField(dialog);
    request.unit = fields.unit;

    if (fields.mode) request.mode = *fields.mode;
    if (fields.day != nullptr) {
        request.mode = static_cast<Byte>(request.mode | fields.day->modeFlag);
        request.days = fields.day->days;
    }

    request.hour = fields.hour;
    request.minute = fields.minute;
    request.function = fields.function;

    // On and Off events carry the slider's level as well.
    request.level = static_cast<Byte>(fields.level << 4);
    request.commandByte = CommandSetEvent;
    SendCommand(*TimersOf(dialog).link, request, KindSetEvent, TimersOf(dialog).table);
    WinDismissDlg(dialog, 1);
}

void Clear(HWND dialog) {
    Cp290Request request;
    request.eventNumber = EventNumberField(dialog);
    request.mode = ModeCleared;
    request.commandByte = CommandSetEvent;
    SendCommand(*TimersOf(dialog).link, request, KindClearEvent, TimersOf(dialog).table);
    WinDismissDlg(dialog, 1);
}

}  // namespace

MRESULT TimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            KeepTimersInHand(dialog, mp2);
            Open(dialog);
            return 0;
        case WM_CONTROL:
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_CLEAR:
                    Clear(dialog);
                    return 0;
                case IDC_OK:
                    Set(dialog);
                    return 0;
                case IDC_CANCEL:
                    WinDismissDlg(dialog, 0);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}
