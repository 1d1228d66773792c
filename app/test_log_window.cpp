#include "app/test_log_window.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/activity_log.h"
#include "app/window_data.h"
#include "link/exchange.h"
#include "platform/pm.h"
#include "resources/resources.h"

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

void ReportToTestLog(std::string_view text) {
    AppendLog(hwndClient, text);
}

}  // namespace

TestLogWindow::TestLogWindow() {
    hab = WinInitialize(0);
    WinSetProgramModule(&MivraResources());
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "mivra-test-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::current_path(folder_);
    WinRegisterClass(hab, "MivraTestLog", TestLogProc, CS_SIZEREDRAW, sizeof(void*));
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MivraTestLog", "", 0, NULLHANDLE,
                                0, &client_);
    hwndFrame = frame_;
    hwndClient = client_;
    SetLinkReporter(&ReportToTestLog);
}

TestLogWindow::~TestLogWindow() {
    SetLinkReporter(nullptr);
    WinDestroyWindow(frame_);
    hwndFrame = nullptr;
    hwndClient = nullptr;
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TestLogWindow::LogText() const {
    std::ifstream in(folder_ / LogFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
