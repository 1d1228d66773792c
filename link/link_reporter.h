// The one way the link, the queries, upload and download and the timer files
// report: each text goes to the sink set here. The window program points it at
// its activity log, the command-line program at its own output; with no sink
// set, reports are dropped.
#pragma once

#include <string_view>

using LinkReporter = void (*)(std::string_view text);
void SetLinkReporter(LinkReporter reporter);
// Hands one report text to the sink; a text ending in a newline is a line.
void ReportText(std::string_view text);
