#include "app/activity_log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "app/window_data.h"
#include "platform/pm_win.h"

namespace {

// Reads one line of at most 4095 characters, keeping its newline; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
    std::array<char, 4096> buffer{};
    if (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file) == nullptr) return false;
    line = buffer.data();
    return true;
}

}  // namespace

std::string FormatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

void AppendLog(HWND client, std::string_view text) {
    WindowData* data = WindowDataOf(client);
    if (data == nullptr || text.empty()) return;
    const HWND scrollBar = ScrollBarOf(client);
    const LONG position = LONGFROMMR(WinSendMsg(scrollBar, SBM_QUERYPOS, 0, 0));
    if (text.back() == '\n') {
        data->lineCount += 1;
        WinSendMsg(scrollBar, SBM_SETSCROLLBAR, MPFROMLONG(position), MPFROM2LONG(1, data->lineCount));
        WinSendMsg(scrollBar, SBM_SETTHUMBSIZE, MPFROM2LONG(data->linesPerPage, data->lineCount), 0);
    }
    if (data->logFile) {
        std::fwrite(text.data(), 1, text.size(), data->logFile.get());
        WinInvalidateRect(client, nullptr, false);
    }
}

MRESULT PaintLog(HWND client) {
    WindowData* data = WindowDataOf(client);
    data->logFile.reset();  // closing writes out everything buffered
    FileStream reader(std::fopen(data->logFileName.c_str(), "r"));

    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    RECTL rect;
    WinQueryWindowRect(client, &rect);
    WinFillRect(hps, &rect, CLR_WHITE);
    FONTMETRICS metrics;
    GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &metrics);
    const LONG rowHeight = metrics.lMaxBaselineExt > 0 ? metrics.lMaxBaselineExt : 1;

    if (reader) {
        SWP swp;
        WinQueryWindowPos(client, &swp);
        data->linesPerPage = swp.cy / rowHeight;
        RECTL row = rect;
        row.yBottom = row.yTop - rowHeight;
        const LONG first = LONGFROMMR(WinSendMsg(ScrollBarOf(client), SBM_QUERYPOS, 0, 0));
        LONG lineNumber = 0;
        std::string line;
        do {
            ++lineNumber;
            if (!ReadLine(reader.get(), line)) break;
            // A last line without its newline is not complete yet and waits.
            if (line.back() != '\n' && std::feof(reader.get())) break;
            if (lineNumber >= first) {
                if (line.back() == '\n') line.pop_back();
                WinDrawText(hps, static_cast<LONG>(line.size()), line.c_str(), &row, 0, 0,
                            DT_LEFT | DT_TOP | DT_TEXTATTRS);
                row.yTop -= rowHeight;
                row.yBottom -= rowHeight;
            }
        } while (row.yBottom >= 0);
        reader.reset();
    }
    data->logFile.reset(std::fopen(data->logFileName.c_str(), "a"));
    WinEndPaint(hps);
    return 0;
}
