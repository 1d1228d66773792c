#include "app/exchange_waiting.h"

#include <algorithm>
#include <chrono>

#include "app/activity_log.h"
#include "app/program_link.h"
#include "app/window_data.h"
#include "log/format_text.h"
#include "platform/pm_busy.h"

namespace {

// Short commands (a clock query, a direct command) end before a progress line
// would be read; it would only make the window jump.
constexpr std::chrono::milliseconds ProgressDelay{1000};

ULONG ToUlong(std::size_t n) {
    return static_cast<ULONG>(std::min<std::size_t>(n, 0xFFFFFFFFu));
}

}  // namespace

void WatchExchanges() {
    SetLinkWaitHook(ProgramLink, &WaitWithWindows);
}
void StopWatchingExchanges() {
    SetLinkWaitHook(ProgramLink, nullptr);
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
    // The link says how long the command the user gave has lasted, and when it
    // ends: the exchanges of a download are one command.
    if (progress.lasted >= ProgressDelay && hwndFrame != nullptr)
        PmShowProgress(hwndFrame, ProgressText(progress), ToUlong(progress.done),
                       ToUlong(progress.whole));
    PmWaitBusy();
}
