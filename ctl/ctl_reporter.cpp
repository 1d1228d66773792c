#include "ctl/ctl_reporter.h"

#include <cstdio>

#include "link/link_reporter.h"
#include "link/reply_decoding.h"
#include "log/printable_text.h"

namespace {

constexpr std::string_view NoReplyText = "No reply from CP290\n";

bool IsPortOpenFailure(std::string_view text) {
    return text.starts_with("Cannot open ");
}

void Print(std::string_view text) {
    if (!IsFailureText(text)) {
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
