// For tests of the procedures that report: a FreshProgramFolder with the link
// reporter writing every text to the activity log "mivra.log" in it.
#pragma once

#include <filesystem>
#include <string>

#include "link/test_program_state.h"

class TestReportLog {
  public:
    TestReportLog();
    ~TestReportLog();
    TestReportLog(const TestReportLog&) = delete;
    TestReportLog& operator=(const TestReportLog&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    // Everything reported so far, as the log file holds it.
    std::string LogText() const;

  private:
    FreshProgramFolder folder_;
};
