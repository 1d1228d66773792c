#include "app/exchange_waiting.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/activity_log.h"
#include "app/window_data.h"
#include "log/format_text.h"
#include "platform/pm_busy.h"

namespace {

using Clock = std::chrono::steady_clock;

// Short exchanges (a clock query, a direct command) end before a progress line
// would be read; it would only make the window jump.
constexpr std::chrono::milliseconds ProgressDelay{1000};
// The link calls at least every 20 ms while the line is busy; a longer pause
// means a new command, while the exchanges of one download follow each other
// closely and count as one, whether or not each says it is over.
constexpr std::chrono::milliseconds CommandGap{250};

Clock::time_point commandStart;
std::optional<Clock::time_point> lastWait;

ULONG ToUlong(std::size_t n) {
    return static_cast<ULONG>(std::min<std::size_t>(n, 0xFFFFFFFFu));
}

}  // namespace

void WatchExchanges() {
    SetLinkWaitHook(&WaitWithWindows);
}
void StopWatchingExchanges() {
    SetLinkWaitHook(nullptr);
}

std::string ProgressText(const LinkProgress& progress) {
    const bool events = progress.unit == LinkProgress::Unit::Events;
    if (progress.whole == 0)
        return events ? FormatText("Event %zu", progress.done)
                      : FormatText("Reply from CP290: %zu bytes", progress.done);
    return events ? FormatText("Event %zu of %zu", progress.done, progress.whole)
                  : FormatText("Reply from CP290: %zu of %zu bytes", progress.done, progress.whole);
}

void WaitWithWindows(const LinkProgress& progress) {
    if (progress.stage == LinkProgress::Stage::Done) {
        PmEndBusy();
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!lastWait || now - *lastWait > CommandGap) commandStart = now;
    lastWait = now;
    if (now - commandStart >= ProgressDelay && hwndFrame != nullptr)
        PmShowProgress(hwndFrame, ProgressText(progress), ToUlong(progress.done),
                       ToUlong(progress.whole));
    PmWaitBusy();
}
