#include "link/link_reporter.h"

namespace {

LinkReporter reporter = nullptr;

}  // namespace

void SetLinkReporter(LinkReporter r) {
    reporter = r;
}

void ReportText(std::string_view text, ReportKind kind) {
    if (reporter != nullptr) reporter(kind, text);
}
