/*
 * Stores a link's report sink, passes texts to it, and can swap it for a scope.
 */
#include "link/link_reporter.h"

#include <utility>

#include "link/controller_link.h"

void SetLinkReporter(ControllerLink& link, LinkReporter reporter) {
    link.reporter = std::move(reporter);
}

void ReportText(ControllerLink& link, std::string_view text, ReportKind kind) {
    if (link.reporter) link.reporter(kind, text);
}

// Swaps must end in reverse order, or an older sink returns too early.
SwappedLinkReporter::SwappedLinkReporter(ControllerLink& link, LinkReporter reporter)
    : link_(link), previous_(std::exchange(link.reporter, std::move(reporter))) {}

SwappedLinkReporter::~SwappedLinkReporter() {
    link_.reporter = std::move(previous_);
}
