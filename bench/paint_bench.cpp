// Time of one paint of the log view, with the view at the top and at the end of
// logs of 1,000 to 1,000,000 lines. A paint reads only the rows it shows, so
// the two should cost about the same at any length.
#include <benchmark/benchmark.h>

#include <string>

#include "app/activity_log.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "log/format_text.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"

namespace {

void FillLog(const TestLogWindow& window, LONG lines) {
    // Straight into the log's text, a thousand lines a text: a million scroll
    // bar updates and writes would only slow the set-up.
    WindowData* data = WindowDataOf(window.client());
    OpenLogLines(data->log, LogFileName);
    std::string text;
    for (LONG i = 1; i <= lines; ++i) {
        text += FormatText("Event %ld Everyday 07:%02ld Normal On Level 0 House code A Unit 1\n",
                           static_cast<long>(i % 128), static_cast<long>(i % 60));
        if (i % 1000 == 0 || i == lines) {
            AddLogText(data->log, text);
            text.clear();
        }
    }
    data->lineCount = lines;
    const HWND scrollBar = WinWindowFromID(window.frame(), FID_VERTSCROLL);
    WinSendMsg(scrollBar, SBM_SETSCROLLBAR, MPFROMLONG(1), MPFROM2LONG(1, lines));
}

void BM_PaintLog(benchmark::State& state) {
    TestLogWindow window;
    WinSetWindowPos(window.client(), 0, 0, 800, 600);
    PmProcessPending();  // let the window be shown and laid out
    const auto lines = static_cast<LONG>(state.range(0));
    FillLog(window, lines);
    WinUpdateWindow(window.client());  // the first paint finds the rows per page
    const LONG page = WindowDataOf(window.client())->linesPerPage;
    // Both draw a full page: the log's first, or its last as the view shows
    // it when scrolled to the end.
    const bool atEnd = state.range(1) != 0;
    const HWND scrollBar = WinWindowFromID(window.frame(), FID_VERTSCROLL);
    WinSendMsg(scrollBar, SBM_SETPOS, MPFROMLONG(atEnd ? lines - page + 1 : 1), 0);
    for (auto _ : state) {
        WinInvalidateRect(window.client(), nullptr, false);
        WinUpdateWindow(window.client());
    }
    if (PmLastPaint(window.client()).size() != static_cast<std::size_t>(page))
        state.SkipWithError("the view did not draw a full page");
    state.SetLabel(atEnd ? "view at the end" : "view at the top");
}

BENCHMARK(BM_PaintLog)
    ->ArgsProduct({{1'000, 10'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
