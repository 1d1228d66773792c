#include "ctl/ctl_reporter.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "link/controller_link.h"
#include "link/link_reporter.h"
#include "link/link_wait.h"
#include "log/printable_text.h"

namespace {

constexpr std::chrono::seconds NoticeAfter{1};

void Print(ReportKind kind, std::string_view text) {
    if (kind == ReportKind::Line) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    // A failure names the port as it was given: its control bytes are escaped.
    const bool ended = !text.empty() && text.back() == '\n';
    const std::string shown = PrintableText(text.substr(0, text.size() - (ended ? 1 : 0)));
    std::fprintf(stderr, "mivractl: %s%s", shown.c_str(), ended ? "\n" : "");
}

// A direct command's unit report can come seconds after the acknowledgement (a
// whole house, a dim step): once the wait is noticeable, say that the
// controller took the command, so nobody takes the wait for a hang.
class AcknowledgedNotice {
  public:
    void operator()(const LinkProgress& progress) {
        if (!progress.acknowledged) {
            since_.reset();
            said_ = false;
            return;
        }
        if (!since_) since_ = Clock::now();
        if (said_ || Clock::now() - *since_ < NoticeAfter) return;
        std::fputs("mivractl: acknowledged; waiting for the unit's report\n", stderr);
        said_ = true;
    }

  private:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> since_;
    bool said_ = false;
};

}  // namespace

void UseCtlReporter(ControllerLink& link) {
    SetLinkReporter(link, Print);
    SetLinkWaitHook(link, AcknowledgedNotice{});
}
