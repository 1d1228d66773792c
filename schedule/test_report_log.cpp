/*
 * Gives a test its own folder, log and known program-wide state, and clears them away afterwards.
 * Link reports reach the log through one pointer shared by the whole file, and the current
 * directory belongs to the whole process, so two fixtures must not overlap.
 */
#include "schedule/test_report_log.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "link/exchange.h"
#include "link/serial_port.h"
#include "schedule/timer_files.h"
#include "schedule/timer_table.h"
#include "settings/settings.h"

namespace {

constexpr const char* TestLogName = "mivra.log";

// The reports of the fixture that lives now; one at a time.
LogLines* testLog = nullptr;

void ReportToTestLog(std::string_view text) {
    if (testLog != nullptr) AddLogText(*testLog, text);
}

}  // namespace

void ResetProgramState() {
    ClosePort();
    TimerTable.fill(TimerFrame{});
    EventsChanged = false;
    PrimeReplyBuffer();
    BaseHouse = DefaultBaseHouse;
    BaseComm = DefaultBaseComm;
    TitleFileName.clear();
}

TestReportLog::TestReportLog() {
    ResetProgramState();
    previous_ = std::filesystem::current_path();
    // mkdtemp writes the chosen name over the six X's, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "mivra-test-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::current_path(folder_);
    testLog = new LogLines;
    OpenLogLines(*testLog, TestLogName);
    SetLinkReporter(&ReportToTestLog);
}

TestReportLog::~TestReportLog() {
    // The reporter is unhooked before the log it writes to is deleted.
    SetLinkReporter(nullptr);
    delete testLog;
    testLog = nullptr;
    ResetProgramState();
    std::filesystem::current_path(previous_);
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TestReportLog::LogText() const {
    std::ifstream in(folder_ / TestLogName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
