// Message-table texts in a message box: how the help failures are told.
#include "help/help.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_win.h"

namespace {

constexpr LONG MessageBufferBytes = 50;  // at most 49 characters are shown
constexpr ULONG MessageBoxId = 100;
constexpr ULONG NoSuchMessage = 0xFFFF;

}  // namespace

ULONG ShowMessage(HWND owner, ULONG messageId, ULONG style, bool alarm) {
    std::string text;
    if (WinLoadMessage(hab, NULLHANDLE, messageId, MessageBufferBytes, text) == 0) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return NoSuchMessage;
    }
    if (alarm) WinAlarm(HWND_DESKTOP, WA_ERROR);
    // No title: the box takes the platform's default.
    return WinMessageBox(HWND_DESKTOP, owner, text, "", MessageBoxId, style);
}
