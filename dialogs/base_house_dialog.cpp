// Settings > Set Base House Code: the dialog sends the chosen letter to the
// controller at once; the main window's step then reports and stores it.
#include <algorithm>
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/spin_texts.h"
#include "link/exchange.h"
#include "link/link_reporter.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

namespace {

// Room for the question's text and its terminator.
constexpr LONG QuestionBufferBytes = 256;

// The dialog's own request, kept for the life of the program.
Cp290Request request;

// The letter now set is where the list starts; one it does not hold leaves it at A.
void ShowBaseHouse(HWND dialog) {
    SetSpinArray(dialog, IDC_HOUSE, HouseLetters);
    const auto at = std::find(HouseLetters.begin(), HouseLetters.end(), BaseHouse);
    if (at != HouseLetters.end())
        WinSendDlgItemMsg(dialog, IDC_HOUSE, SPBM_SETCURRENTVALUE,
                          MPFROMLONG(static_cast<LONG>(at - HouseLetters.begin())), MPVOID);
}

// The unit clears all its timer events when it takes a base house code, so
// the user is asked first.
bool UserGoesOn(HWND dialog) {
    std::string question;
    std::string title;
    WinLoadMessage(hab, NULLHANDLE, IDMSG_BASEHOUSECLEARS, QuestionBufferBytes, question);
    WinLoadString(hab, NULLHANDLE, IDS_TITLE, QuestionBufferBytes, title);
    return WinMessageBox(HWND_DESKTOP, dialog, question, title, 0, MB_OKCANCEL | MB_ICONQUESTION) ==
           MBID_OK;
}

// The setting takes the letter only once the controller answered, so the two
// never disagree; the dialog's result says whether it did.
void ChooseBaseHouse(HWND dialog) {
    const std::string letter = QuerySpinText(dialog, IDC_HOUSE, 2);
    request.houseLetter = {letter[0], '\0'};
    request.command = CommandSetBaseHouse;
    // Only the controller's whole acknowledgement counts; otherwise the log says
    // why, and the old letter stays.
    const bool taken = VerdictReported(KindSetBaseHouse, SendCommand(request, KindSetBaseHouse)) ==
                       ReplyVerdict::Answered;
    if (taken) BaseHouse = letter;
    WinDismissDlg(dialog, taken ? 1 : 0);
}

}  // namespace

MRESULT BaseHouseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            ShowBaseHouse(dialog);
            return 0;
        case WM_CONTROL:
            return 0;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_OK:
                    // Cancel in the question sends nothing; the dialog stays for another choice.
                    if (UserGoesOn(dialog)) ChooseBaseHouse(dialog);
                    return 0;
                case IDC_CANCEL:
                    WinDismissDlg(dialog, 0);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

void SetBaseHouseCode(HWND client) {
    if (WinDlgBox(HWND_DESKTOP, client, BaseHouseDialog, NULLHANDLE, DLG_BASEHOUSE, nullptr) == 0)
        return;
    ReportText(FormatText("Base house code = %s\n", BaseHouse.c_str()));
    PrfWriteProfileString(ProfileHandle, ProfileApplication, KeyBaseHouse, BaseHouse);
}
