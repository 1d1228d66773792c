#include "link/test_report_log.h"

#include "link/link_reporter.h"
#include "log/log_lines.h"

namespace {

constexpr const char* TestLogName = "mivra.log";

// The reports of the fixture that lives now; one at a time.
LogLines* testLog = nullptr;

// Every kind of report is a line of the log, as in the window program.
void ReportToTestLog(ReportKind, std::string_view text) {
    if (testLog != nullptr) AddLogText(*testLog, text);
}

}  // namespace

TestReportLog::TestReportLog() {
    testLog = new LogLines;
    OpenLogLines(*testLog, TestLogName);
    SetLinkReporter(&ReportToTestLog);
}

// The folder's own end then takes the reporter away with the rest of the state.
TestReportLog::~TestReportLog() {
    delete testLog;
    testLog = nullptr;
}

std::string TestReportLog::LogText() const {
    return folder_.FileText(TestLogName);
}
