#include "app/test_log_window.h"

#include "app/activity_log.h"
#include "app/program_link.h"
#include "app/program_settings.h"
#include "app/program_table.h"
#include "app/window_data.h"
#include "link/exchange.h"
#include "platform/pm.h"
#include "resources/resources.h"
#include "schedule/timer_files.h"

MRESULT TestLogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            WinSetWindowPtr(hwnd, QWL_USER, new WindowData);
            OpenActivityLog(hwnd);
            return 0;
        }
        case WM_PAINT:
            return PaintLog(hwnd);
        case WM_DESTROY:
            delete WindowDataOf(hwnd);
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

// Every kind of report is a line of the log, as in the program.
void ReportToTestLog(ReportKind, std::string_view text) {
    AppendLog(hwndClient, text);
}

}  // namespace

TestLogWindow::TestLogWindow() {
    // The window program's state, as start-up leaves it.
    ResetProgramLink();
    ResetProgramSettings();
    ResetProgramTable();
    TitleFileName.clear();
    hab = WinInitialize(0);
    WinSetProgramModule(&MivraResources());
    WinRegisterClass(hab, "MivraTestLog", TestLogProc, CS_SIZEREDRAW, sizeof(void*));
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MivraTestLog", "", 0, NULLHANDLE,
                                0, &client_);
    hwndFrame = frame_;
    hwndClient = client_;
    SetLinkReporter(ProgramLink, &ReportToTestLog);
}

TestLogWindow::~TestLogWindow() {
    WinDestroyWindow(frame_);
    hwndFrame = nullptr;
    hwndClient = nullptr;
    TitleFileName.clear();
    // Before the folder goes: no profile or port is left open in it.
    ResetProgramLink();
    ResetProgramSettings();
    ResetProgramTable();
}

std::string TestLogWindow::LogText() const {
    return folder_.FileText(LogFileName);
}
