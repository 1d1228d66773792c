/*
 * Runs the Direct Actions dialog. Opening it stores the link in the window data and sets up the
 * controls; each press of On, Off or Dim then reads the controls afresh, builds a new request and
 * passes it to SendCommand. Those three leave the dialog open for further presses, while OK and
 * Cancel dismiss it without sending.
 */
#include "dialogs/direct_actions_dialog.h"

#include <array>

#include "dialogs/dialog_controls.h"
#include "dialogs/spin_texts.h"
#include "link/controller_link.h"
#include "link/exchange.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

namespace {

constexpr std::array<ScaleText, 6> Scale = {
    {{0, "0"}, {2, "2"}, {4, "4"}, {6, "6"}, {8, "8"}, {10, "10"}}};

// Works only after Open has stored the pointer. The dialog does not own the link, which must
// outlive it.
ControllerLink& LinkOf(HWND dialog) {
    return *static_cast<ControllerLink*>(WinQueryWindowPtr(dialog, QWL_USER));
}

void Open(HWND dialog, MPARAM createParams) {
    WinSetWindowPtr(dialog, QWL_USER, PVOIDFROMMP<ControllerLink>(createParams));
    SetUpSliderScale(dialog, IDC_SLIDER, Scale);
    SetSpinArray(dialog, IDC_HOUSE, HouseLetters);
    SetSpinLimits(dialog, IDC_UNIT, 16, 1);
}

// Each press fills a request of its own with every field a direct command reads.
void ReadHouseAndUnit(HWND dialog, Cp290Request& request) {
    // Two bytes hold one letter and its terminator. If the text comes back empty, letter[0] is
    // still defined: it is the string's closing '\0'.
    const std::string letter = QuerySpinText(dialog, IDC_HOUSE, 2);
    request.houseLetter = {letter[0], '\0'};
    request.unit = QuerySpinNumber(dialog, IDC_UNIT);
}

// On and Off switch without a level, whatever the slider shows.
void Switch(HWND dialog, Byte function) {
    Cp290Request request;
    ReadHouseAndUnit(dialog, request);
    request.commandByte = CommandDirect;
    request.level = 0;
    request.function = function;
    SendCommand(LinkOf(dialog), request, KindDirect);
}

void Dim(HWND dialog) {
    Cp290Request request;
    ReadHouseAndUnit(dialog, request);
    // The slider runs against the level: position 10 gives level 0, position 3 level 11 and
    // position 0 level 15. The level sits in the high four bits beside the Dim function, so
    // position 3 sends 0xB5.
    request.level = LevelByteFromSlider(QuerySliderPosition(dialog, IDC_SLIDER));
    request.commandByte = CommandDirect;
    request.function = FunctionDim;
    SendCommand(LinkOf(dialog), request, KindDirect);
}

}  // namespace

MRESULT DirectActionsDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            Open(dialog, mp2);
            return 0;
        // Moving a spin or the slider needs no action, since the values are read when a button is
        // pressed.
        case WM_CONTROL:
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_ON:
                    Switch(dialog, FunctionOn);
                    // Returning here keeps the press from WinDefDlgProc, whose usual answer to
                    // WM_COMMAND is to dismiss the dialog.
                    return 0;
                case IDC_OFF:
                    Switch(dialog, FunctionOff);
                    return 0;
                case IDC_DIM:
                    Dim(dialog);
                    return 0;
                case IDC_OK:
                    WinDismissDlg(dialog, 1);
                    return 0;
                // Presentation Manager also sends this id when Esc is pressed.
                case DID_CANCEL:
                    WinDismissDlg(dialog, 0);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}
