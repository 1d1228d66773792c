#include "app/main_window.h"

#include "app/activity_log.h"
#include "app/program_link.h"
#include "app/program_settings.h"
#include "app/program_table.h"
#include "app/timer_file_menu.h"
#include "app/window_data.h"
#include "dialogs/direct_actions_dialog.h"
#include "dialogs/edit_timers_dialog.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/timers_dialog.h"
#include "dialogs/timers_in_hand.h"
#include "help/help.h"
#include "link/queries.h"
#include "link/serial_port.h"
#include "link/timer_table.h"
#include "log/format_text.h"
#include "platform/pm.h"
#include "resources/resource_ids.h"
#include "schedule/upload_download.h"
#include "settings/settings.h"

namespace {

// The program's table, as the timer dialogs are given it.
TimersInHand ProgramTimers{&TimerTable, &EventsChanged, &ProgramLink};

MRESULT Create(HWND client) {
    auto* data = new WindowData;
    WinSetWindowPtr(client, QWL_USER, data);
    // Reports go to the main client window's log, and the first of them (a port
    // that cannot be opened) comes before the frame's creation has returned it.
    hwndClient = client;
    OpenActivityLog(client);
    // Its box came before there was a log to say why.
    if (ProfileHandle == nullptr)
        AppendLog(client, FormatText("Profile %s not created: %s\n",
                                     std::string(ProfileFileName).c_str(), ProfileFailure.c_str()));
    InitTimerFile(*data);
    TitleFileName = data->timerFileName;
    UpdateTitle(WinQueryWindow(client, QW_PARENT));
    // Quietly: a port that cannot be opened is said by the first command that needs it.
    OpenPort(ProgramLink, BaseComm);
    return 0;
}

MRESULT Destroy(HWND client) {
    WindowData* data = WindowDataOf(client);
    if (data != nullptr) {
        CloseLogLines(data->log);
        CloseTimerFile(*data);
        WinSetWindowPtr(client, QWL_USER, nullptr);
        delete data;
    }
    ClosePort(ProgramLink);
    return 0;
}

void RunDialog(HWND client, PFNWP dialogProc, ULONG templateId, void* createParams = nullptr) {
    WinDlgBox(HWND_DESKTOP, client, dialogProc, NULLHANDLE, templateId, createParams);
}

MRESULT Command(HWND client, USHORT command) {
    switch (command) {
        case IDM_OPEN:
            OpenTimerFile(client);
            break;
        case IDM_SAVE:
            SaveTimerFile(client);
            break;
        case IDM_SAVEAS:
            SaveTimerFileAs(client);
            break;
        case IDM_EXIT:
            WinPostMsg(client, WM_CLOSE, 0, 0);
            break;
        case IDM_SETBASEHOUSE:
            SetBaseHouseCode(client, ProgramLink, BaseHouse, ProfileHandle);
            break;
        case IDM_SETCOMMPORT:
            SetCommPort(client, ProgramLink, BaseComm, ProfileHandle);
            break;
        case IDM_SETCLOCK:
            SetClock(ProgramLink);
            break;
        case IDM_DIRECT:
            RunDialog(client, DirectActionsDialog, DLG_DIRECT, &ProgramLink);
            break;
        case IDM_EVENTS:
            RunDialog(client, TimersDialog, DLG_TIMERS, &ProgramTimers);
            break;
        case IDM_QUERYTIME:
            QueryTime(ProgramLink);
            break;
        case IDM_QUERYEVENTS:
            QueryEvents(ProgramLink);
            break;
        case IDM_QUERYCP290:
            QueryBaseHouse(ProgramLink);
            break;
        case IDM_QUERYPROFILE:
            ReportProfile(ProgramLink, BaseHouse, BaseComm);
            break;
        case IDM_UPLOAD:
            UploadTimers(ProgramLink, TimerTable, EventsChanged, AskOnce);
            break;
        case IDM_DOWNLOAD:
            DownloadTimers(ProgramLink, TimerTable);
            break;
        case IDM_EDITTIMERS:
            RunDialog(client, EditTimersDialog, DLG_EDITTIMERS, &ProgramTimers);
            break;
        case IDM_USINGHELP:
            ShowUsingHelp();
            break;
        case IDM_HELPINDEX:
            ShowHelpIndex();
            break;
        case IDM_PRODUCTINFO:
            ShowProductInfo();
            break;
        default:
            // Page Up and F7 (3), Page Down and F8 (4) and Ctrl+h (9000) come here
            // too: they do nothing, and the log moves only with its scroll bar.
            break;
    }
    return 0;
}

// The view moves only when an arrow or page area is used or the slider is released.
MRESULT Scroll(HWND client, MPARAM mp2) {
    const HWND scrollBar = ScrollBarOf(client);
    const LONG current = LONGFROMMR(WinSendMsg(scrollBar, SBM_QUERYPOS, 0, 0));
    const LONG page = WindowDataOf(client)->linesPerPage;
    LONG next = current;
    switch (SCROLLCMDFROMMP(mp2)) {
        case SB_LINEUP:
            next = current - 1;
            break;
        case SB_LINEDOWN:
            next = current + 1;
            break;
        case SB_PAGEUP:
            next = current - page;
            break;
        case SB_PAGEDOWN:
            next = current + page;
            break;
        case SB_SLIDERPOSITION:
            next = SCROLLPOSFROMMP(mp2);
            break;
        default:
            return 0;
    }
    WinSendMsg(scrollBar, SBM_SETPOS, MPFROMLONG(next), 0);
    WinInvalidateRect(client, nullptr, true);
    return 0;
}

}  // namespace

MRESULT MainWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return Create(client);
        case WM_DESTROY:
            return Destroy(client);
        case WM_SIZE:
            return 0;
        case WM_COMMAND:
            return Command(client, SHORT1FROMMP(mp1));
        case WM_PAINT:
            return PaintLog(client);
        case WM_VSCROLL:
            return Scroll(client, mp2);
    }
    return WinDefWindowProc(client, msg, mp1, mp2);
}
