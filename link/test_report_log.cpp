#include "link/test_report_log.h"

namespace {

constexpr char TestLogName[] = "mivra.log";

}  // namespace

// Every kind of report is a line of the log, as in the window program.
TestReportLog::TestReportLog(ControllerLink& link)
    : log_(std::make_unique<LogLines>()),
      reporter_(link,
                [log = log_.get()](ReportKind, std::string_view text) { AddLogText(*log, text); }) {
    OpenLogLines(*log_, TestLogName);
}

TestReportLog::~TestReportLog() = default;

std::string TestReportLog::LogText() const {
    return folder_.FileText(TestLogName);
}
