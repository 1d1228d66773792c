#include "ctl/ctl_reporter.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "link/link_reporter.h"
#include "log/printable_text.h"

namespace {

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

}  // namespace

void UseCtlReporter() {
    SetLinkReporter(Print);
}
