// The help instance of the main window, started once before the message loop,
// and the two Help menu commands that ask it for pages.
#include <string>

#include "help/help.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

HWND HelpInstance = nullptr;
bool HelpEnabled = false;

namespace {

constexpr ULONG HelpInitBytes = 44;
// Help table 1000 of the program's own module, in the resource-id form.
constexpr ULONG HelpTableId = 0xFFFF0000u | 1000u;
constexpr LONG NameBufferBytes = 20;
constexpr ULONG ErrorBox = MB_OK | MB_ERROR;

// The help window's title and the help library's name, kept for the whole run.
std::string HelpWindowTitle;
std::string HelpLibraryName;

void SendHelpRequest(ULONG request) {
    if (!HelpEnabled) return;
    if (WinSendMsg(HelpInstance, request, 0, 0) != 0)
        ShowMessage(hwndClient, IDMSG_HELPDISPLAYFAILED, ErrorBox, false);
}

}  // namespace

void StartHelp() {
    HelpEnabled = false;
    HELPINIT helpInit;
    helpInit.cb = HelpInitBytes;
    helpInit.ulReturnCode = 0;
    helpInit.pszTutorialName = nullptr;
    helpInit.phtHelpTable = HelpTableId;
    helpInit.hmodHelpTableModule = NULLHANDLE;
    helpInit.hmodAccelActionBarModule = NULLHANDLE;
    helpInit.idAccelTable = 0;
    helpInit.idActionBar = 0;

    // Without either text there is no message to show either: the alarm alone.
    if (WinLoadString(hab, NULLHANDLE, IDS_HELPTITLE, NameBufferBytes, HelpWindowTitle) == 0) {
        ShowMessage(hwndClient, IDMSG_STRINGMISSING, ErrorBox, false);
        return;
    }
    helpInit.pszHelpWindowTitle = HelpWindowTitle.c_str();
    helpInit.fShowPanelId = CMIC_HIDE_PANEL_ID;
    if (WinLoadString(hab, NULLHANDLE, IDS_HELPLIBRARY, NameBufferBytes, HelpLibraryName) == 0) {
        ShowMessage(hwndClient, IDMSG_STRINGMISSING, ErrorBox, false);
        return;
    }
    helpInit.pszHelpLibraryName = HelpLibraryName.c_str();

    HelpInstance = WinCreateHelpInstance(hab, &helpInit);
    if (HelpInstance == nullptr || helpInit.ulReturnCode != 0) {
        ShowMessage(hwndFrame, IDMSG_HELPLOADFAILED, ErrorBox, true);
        return;
    }
    if (!WinAssociateHelpInstance(HelpInstance, hwndFrame)) {
        ShowMessage(hwndFrame, IDMSG_HELPLOADFAILED, ErrorBox, true);
        return;
    }
    HelpEnabled = true;
}

void ShowHelpIndex() {
    SendHelpRequest(HM_HELP_INDEX);
}

// Asked with no page named, the help manager shows its page on using help.
void ShowUsingHelp() {
    SendHelpRequest(HM_DISPLAY_HELP);
}
