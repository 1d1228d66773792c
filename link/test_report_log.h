// For tests of the procedures that report: a FreshProgramFolder with the
// link's reporter writing every text to the activity log "mivra.log" in it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "link/controller_link.h"
#include "link/fresh_program_folder.h"
#include "log/log_lines.h"

class TestReportLog {
  public:
    explicit TestReportLog(ControllerLink& link);
    ~TestReportLog();
    TestReportLog(const TestReportLog&) = delete;
    TestReportLog& operator=(const TestReportLog&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    // Everything reported so far, as the log file holds it.
    std::string LogText() const;

  private:
    FreshProgramFolder folder_;
    // Declared after the folder, so it is closed before the folder goes.
    std::unique_ptr<LogLines> log_;
    SwappedLinkReporter reporter_;
};
