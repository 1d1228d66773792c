// The one way the link, the queries, upload and download and the timer files
// report: each text goes to the link's sink, with the kind of report it is.
// The window program points it at its activity log, which takes every kind
// alike; the command-line program and the MQTT bridge send a failure elsewhere
// than a line. With no sink set, reports are dropped.
#pragma once

#include <functional>
#include <string_view>

class ControllerLink;

enum class ReportKind {
    Line,          // what a command did or the controller answered
    Failure,       // why the controller's answer did not count: none came, it
                   // came cut short or was not one, or the port was busy
    PortNotOpened  // why the port cannot be opened, with the system's reason
};

using LinkReporter = std::function<void(ReportKind kind, std::string_view text)>;
void SetLinkReporter(ControllerLink& link, LinkReporter reporter);
// Hands one report text to the link's sink; a text ending in a newline is a line.
void ReportText(ControllerLink& link, std::string_view text, ReportKind kind = ReportKind::Line);

// While one lives, the link's reports go to `reporter`; the sink it replaced
// is put back when it goes, however the scope is left (an exception too).
class SwappedLinkReporter {
  public:
    SwappedLinkReporter(ControllerLink& link, LinkReporter reporter);
    ~SwappedLinkReporter();
    SwappedLinkReporter(const SwappedLinkReporter&) = delete;
    SwappedLinkReporter& operator=(const SwappedLinkReporter&) = delete;

  private:
    ControllerLink& link_;
    LinkReporter previous_;
};
