#include "app/activity_log.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/window_data.h"
#include "platform/pm_busy.h"
#include "platform/pm_win.h"

namespace {

LONG ScrollPosition(HWND client) {
    return LONGFROMMR(WinSendMsg(ScrollBarOf(client), SBM_QUERYPOS, 0, 0));
}

// The scroll bar runs from 1 to the line count, with the thumb a page of it.
void SetScrollBar(HWND client, const WindowData& data, LONG position) {
    const HWND scrollBar = ScrollBarOf(client);
    WinSendMsg(scrollBar, SBM_SETSCROLLBAR, MPFROMLONG(position), MPFROM2LONG(1, data.lineCount));
    WinSendMsg(scrollBar, SBM_SETTHUMBSIZE, MPFROM2LONG(data.linesPerPage, data.lineCount), 0);
}

LONG RowCount(const WindowData& data) {
    return static_cast<LONG>(
        std::min<std::size_t>(LogRowCount(data.log), std::numeric_limits<LONG>::max()));
}

// Whether the rows from position down reach the last one. Before the first
// paint the page is not known, and the last row counts as out of sight.
bool ShowsLastRow(const WindowData& data, LONG position) {
    if (data.linesPerPage <= 0) return false;
    return std::max<LONG>(position, 1) + data.linesPerPage - 1 >= RowCount(data);
}

// The status line below the view says when new lines have come below its last
// row, since the view itself never moves to show them.
void SayNewLinesBelow(HWND client, WindowData& data, bool below) {
    if (data.newLinesBelow == below) return;
    data.newLinesBelow = below;
    PmSetFrameNote(WinQueryWindow(client, QW_PARENT), below ? NewLinesBelowNote : "");
}

}  // namespace

void OpenActivityLog(HWND client) {
    WindowData* data = WindowDataOf(client);
    OpenLogLines(data->log, LogFileName);
    // A log that cannot be written starts with the line that says why.
    if (RowCount(*data) > data->lineCount) {
        data->lineCount = RowCount(*data);
        SetScrollBar(client, *data, ScrollPosition(client));
    }
}

void AppendLog(HWND client, std::string_view text) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr || text.empty()) return;
    const LONG position = ScrollPosition(client);
    AddLogText(data->log, text);
    // The range reaches every row the view draws: a text can end more than one
    // line, a line longer than a row fills several, and a file that just failed
    // puts the line that says so at the top.
    if (RowCount(*data) > data->lineCount) {
        data->lineCount = RowCount(*data);
        // Appending never moves the view; only the user's scrolling does.
        SetScrollBar(client, *data, position);
        if (!ShowsLastRow(*data, position)) SayNewLinesBelow(client, *data, true);
    }
    WinInvalidateRect(client, nullptr, false);
}

// Draws the rows from the scroll position down, as many as fit whole; only
// those rows are read, so a paint costs the same anywhere in the log.
MRESULT PaintLog(HWND client) {
    WindowData* data = WindowDataOf(client);
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    RECTL rect;
    WinQueryWindowRect(client, &rect);
    WinFillRect(hps, &rect, CLR_WHITE);
    FONTMETRICS metrics;
    GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &metrics);
    const LONG rowHeight = metrics.lMaxBaselineExt > 0 ? metrics.lMaxBaselineExt : 1;

    SWP swp;
    WinQueryWindowPos(client, &swp);
    data->linesPerPage = swp.cy / rowHeight;
    const LONG first = std::max<LONG>(ScrollPosition(client), 1);
    // A window lower than one row still shows the log's first line, cut off.
    const LONG rows = data->linesPerPage > 0 ? data->linesPerPage : (first == 1 ? 1 : 0);
    RECTL row = rect;
    row.yBottom = row.yTop - rowHeight;
    for (const std::string& line : ReadLogRows(data->log, static_cast<std::size_t>(first - 1),
                                               static_cast<std::size_t>(rows))) {
        WinDrawText(hps, static_cast<LONG>(line.size()), line.c_str(), &row, 0, 0,
                    DT_LEFT | DT_TOP | DT_TEXTATTRS);
        row.yTop -= rowHeight;
        row.yBottom -= rowHeight;
    }
    WinEndPaint(hps);
    if (ShowsLastRow(*data, first)) SayNewLinesBelow(client, *data, false);
    return 0;
}
