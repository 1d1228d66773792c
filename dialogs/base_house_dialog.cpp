// Settings > Set Base House Code: the dialog sends the chosen letter to the
// controller at once; the main window's step then reports and stores it.
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/spin_texts.h"
#include "link/exchange.h"
#include "link/link_reporter.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

namespace {

// The setting takes the letter only once the controller answered, so the two
// never disagree; the dialog's result says whether it did.
void ChooseBaseHouse(HWND dialog) {
    Cp290Request request;
    const std::string letter = QuerySpinText(dialog, IDC_HOUSE, 2);
    request.houseLetter = {letter[0], '\0'};
    request.commandByte = CommandSetBaseHouse;
    // Only the controller's whole acknowledgement counts; otherwise the log says
    // why, and the old letter stays.
    const BaseHouseInHand& inHand =
        *static_cast<BaseHouseInHand*>(WinQueryWindowPtr(dialog, QWL_USER));
    ControllerLink& link = *inHand.link;
    const bool taken =
        VerdictReported(link, KindSetBaseHouse, SendCommand(link, request, KindSetBaseHouse)) ==
        ReplyVerdict::Answered;
    if (taken) *inHand.baseHouse = letter;
    WinDismissDlg(dialog, taken ? 1 : 0);
}

}  // namespace

MRESULT BaseHouseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(dialog, QWL_USER, PVOIDFROMMP<BaseHouseInHand>(mp2));
            // The list opens on "A", whatever letter is set now.
            SetSpinArray(dialog, IDC_HOUSE, HouseLetters);
            return 0;
        case WM_CONTROL:
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK:
                    ChooseBaseHouse(dialog);
                    return 0;
                case IDC_CANCEL:
                    WinDismissDlg(dialog, 0);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void SetBaseHouseCode(HWND client, ControllerLink& link, std::string& baseHouse, HINI profile) {
    BaseHouseInHand inHand{&baseHouse, &link};
    if (WinDlgBox(HWND_DESKTOP, client, BaseHouseDialog, NULLHANDLE, DLG_BASEHOUSE, &inHand) == 0)
        return;
    ReportText(link, FormatText("Base house code = %s\n", baseHouse.c_str()));
    PrfWriteProfileString(profile, ProfileApplication, KeyBaseHouse, baseHouse);
}
