#include "dialogs/timers_dialog.h"

#include <array>
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/spin_texts.h"
#include "link/exchange.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

namespace {

// The dialog's own request, kept for the life of the program. Set rewrites
// every field a timer event reads; Clear only the event number and the mode.
Cp290Request request;

constexpr std::array<ScaleText, 3> Scale = {{{0, "0"}, {5, "5"}, {10, "10"}}};

void Open(HWND dialog) {
    SetUpSliderScale(dialog, IDC_SLIDER, Scale);
    SetSpinArray(dialog, IDC_HOUSE, HouseLetters);
    SetSpinLimits(dialog, IDC_UNIT, 16, 1);
    SetSpinLimits(dialog, IDC_HOUR, 23, 0);
    SetSpinLimits(dialog, IDC_MINUTE, 59, 0);
    SetSpinArray(dialog, IDC_DAY, DayTexts);
    SetSpinArray(dialog, IDC_FUNCTION, FunctionTexts);
    SetSpinArray(dialog, IDC_MODE, ModeTexts);
    SetSpinLimits(dialog, IDC_EVENTNUMBER, TimerEventCount - 1, 0);
}

// The day step comes after the mode step: Today and Tomorrow add their flag
// to the mode just read.
void Set(HWND dialog) {
    const std::string letter = QuerySpinText(dialog, IDC_HOUSE, 2);
    request.houseLetter = {letter[0], '\0'};
    request.eventNumber = QuerySpinNumber(dialog, IDC_EVENTNUMBER);
    request.unit = QuerySpinNumber(dialog, IDC_UNIT);

    const std::string mode = QuerySpinText(dialog, IDC_MODE, 10);
    if (mode == "Normal")
        request.mode = ModeNormal;
    else if (mode == "Security")
        request.mode = ModeSecurity;

    const std::string day = QuerySpinText(dialog, IDC_DAY, 10);
    for (const DayChoice& choice : DayChoices) {
        if (day == choice.text) {
            request.mode = static_cast<Byte>(request.mode | choice.modeFlag);
            request.days = choice.days;
            break;
        }
    }

    request.hour = QuerySpinNumber(dialog, IDC_HOUR);
    request.minute = QuerySpinNumber(dialog, IDC_MINUTE);

    const std::string function = QuerySpinText(dialog, IDC_FUNCTION, 10);
    if (function == "On")
        request.function = FunctionOn;
    else if (function == "Off")
        request.function = FunctionOff;
    else
        request.function = FunctionDim;

    // On and Off events carry the slider's level as well.
    request.level = LevelByteFromSlider(QuerySliderPosition(dialog, IDC_SLIDER));
    request.command = CommandSetEvent;
    SendCommand(request, KindSetEvent);
    WinDismissDlg(dialog, 1);
}

void Clear(HWND dialog) {
    request.eventNumber = QuerySpinNumber(dialog, IDC_EVENTNUMBER);
    request.mode = ModeCleared;
    request.command = CommandSetEvent;
    SendCommand(request, KindClearEvent);
    WinDismissDlg(dialog, 1);
}

}  // namespace

MRESULT TimersDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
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
