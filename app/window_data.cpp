#include "app/window_data.h"

#include "log/printable_text.h"
#include "platform/pm_win.h"
#include "resources/resource_ids.h"

std::string TitleFileName;

WindowData* WindowDataOf(HWND client) {
    return static_cast<WindowData*>(WinQueryWindowPtr(client, QWL_USER));
}

HWND ScrollBarOf(HWND client) {
    return WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_VERTSCROLL);
}

void UpdateTitle(HWND frame) {
    std::string title;
    std::string separator;
    WinLoadString(hab, NULLHANDLE, IDS_TITLE, 60, title);
    WinLoadString(hab, NULLHANDLE, IDS_SEPARATOR, 4, separator);
    title += separator;
    // A file name may hold any byte but NUL and '/': a newline or an escape
    // sequence is shown, not obeyed.
    title += PrintableText(TitleFileName);
    WinSetWindowText(WinWindowFromID(frame, FID_TITLEBAR), title);
}
