#include "ctl/ctl_reporter.h"

#include <algorithm>
#include <cstdio>

#include "ctl/exit_status.h"
#include "link/link_reporter.h"
#include "link/reply_decoding.h"
#include "log/printable_text.h"

namespace {

constexpr std::string_view NoReplyText = "No reply from CP290\n";

int worst = ExitDone;

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool IsPortOpenFailure(std::string_view text) {
    return StartsWith(text, "Cannot open ");
}

void Print(std::string_view text) {
    if (IsPortOpenFailure(text)) {
        worst = std::max(worst, ExitPortUnavailable);
    } else if (IsFailureText(text)) {
        worst = std::max(worst, ExitNotAnswered);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    // A failure names the port as it was given: its control bytes are escaped.
    const bool ended = !text.empty() && text.back() == '\n';
    const std::string shown = PrintableText(text.substr(0, text.size() - (ended ? 1 : 0)));
    std::fprintf(stderr, "mivractl: %s%s", shown.c_str(), ended ? "\n" : "");
    // The first line stays as scripts read it; what to check follows it.
    if (text == NoReplyText) std::fputs(NoReplyHint, stderr);
}

}  // namespace

bool IsFailureText(std::string_view text) {
    return text == NoReplyText || text == IncompleteReplyText || text == BadReplyText ||
           text == "Port busy\n" || IsPortOpenFailure(text);
}

void UseCtlReporter() {
    SetLinkReporter(Print);
}
int ReportedExitStatus() {
    return worst;
}
