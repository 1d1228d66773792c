// What this program's own report listener hears, against the reports the
// simulated controller says in its log it sent of its own: the tests' way of
// showing that no report was lost wherever on the line it came.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/report_listening.h"

class HeardReportsLog {
  public:
    explicit HeardReportsLog(ControllerLink& link) : listening_(link) {}

    // Listens for `during`, keeping every report heard.
    void ListenFor(std::chrono::milliseconds during);
    const std::string& RelayError() const { return listening_.RelayError(); }
    // The reports `simLog` says were sent that were never heard, as hex.
    std::vector<std::string> NotHeard(const std::string& simLog) const;
    // The reports `simLog` says were sent, as hex.
    static std::vector<std::string> SentIn(const std::string& simLog);
    // Every report heard, as hex, one a line: for a failure's message.
    std::string HeardText() const;

  private:
    ReportListening listening_;
    std::vector<std::string> heard_;
};
