/*
 * Brings the window program up, pumps its messages and takes it down again. StartUp fills the
 * shared handles hab, hmq, hwndFrame and hwndClient, which the loop and TearDown then use, so it
 * has to run first. WM_QUIT ends only the inner message loop; with unsaved events the user can
 * still refuse, and pumping resumes.
 */
#include "app/program.h"

#include "app/activity_log.h"
#include "app/exchange_waiting.h"
#include "app/load_settings.h"
#include "app/main_window.h"
#include "app/program_link.h"
#include "app/program_settings.h"
#include "app/program_table.h"
#include "app/window_data.h"
#include "help/help.h"
#include "link/exchange.h"
#include "link/timer_table.h"
#include "platform/pm.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

constexpr ULONG MainFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                 FCF_MINBUTTON | FCF_MAXBUTTON | FCF_VERTSCROLL |
                                 FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;

// A failure is a line of the activity log like any other report.
void ReportToLog(ReportKind, std::string_view text) {
    // hwndClient is read at each call, so the reporter can be installed before the window exists.
    AppendLog(hwndClient, text);
}

// Asked while every window is still there and usable.
bool UserAgreesToQuit() {
    if (!EventsChanged) return true;
    return WinMessageBox(HWND_DESKTOP, hwndClient,
                         "Changes have been made to the events. Do you want to quit?", "Mivra", 0,
                         MB_OKCANCEL | MB_ICONQUESTION) == MBID_OK;
}

bool HasUnsavedEvents() {
    return EventsChanged;
}

}  // namespace

void RunMessageLoop() {
    for (;;) {
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, nullptr, 0, 0)) WinDispatchMsg(hab, &qmsg);
        // A desktop session that ends has asked already, while it could still
        // take a refusal.
        if (PmSessionEndAgreed() || UserAgreesToQuit()) return;
        // Reached only after a refusal: the quit is withdrawn and the outer loop pumps the same
        // queue again.
        WinCancelShutdown(hmq, false);
    }
}

void StartUp() {
    WinSetProgramModule(&MivraResources());
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    // Registered before WinCreateStdWindow names the class; the extra window bytes have room for
    // one pointer.
    WinRegisterClass(hab, MainWindowClass, MainWindowProc, CS_SIZEREDRAW, sizeof(void*));
    LoadSettings(hab);
    SetLinkReporter(ProgramLink, &ReportToLog);
    WatchExchanges();
    ULONG flags = MainFrameFlags;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, MainWindowClass, "", 0,
                                   NULLHANDLE, ID_RESOURCE, &hwndClient);
    StartHelp();
    PmSetShutdownQuestion(&HasUnsavedEvents, &UserAgreesToQuit);
    PrimeReplyBuffer(ProgramLink);
}

void TearDown() {
    PmLeaveDesktopSession();
    // Both callbacks go before the windows do, because UserAgreesToQuit uses hwndClient as the
    // owner of its box.
    PmSetShutdownQuestion(nullptr, nullptr);
    CloseSettings(ProfileHandle);
    // ReportToLog appends to hwndClient, so it is detached while that window still exists.
    SetLinkReporter(ProgramLink, nullptr);
    StopWatchingExchanges();
    WinDestroyWindow(hwndFrame);
    hwndFrame = nullptr;
    hwndClient = nullptr;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

int RunMivra(std::string_view sessionId) {
    StartUp();
    PmJoinDesktopSession(sessionId);
    RunMessageLoop();
    TearDown();
    return 0;
}
