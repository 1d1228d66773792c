// For tests of the procedures that report: a fresh temporary folder that
// becomes the current one while the fixture lives, the link reporter writing
// every text to the activity log "mivra.log" in it, and the program-wide state
// (table, reply, settings, port) as start-up leaves it, before and after.
#pragma once

#include <filesystem>
#include <string>

#include "log/log_lines.h"

class TestReportLog {
  public:
    TestReportLog();
    ~TestReportLog();
    TestReportLog(const TestReportLog&) = delete;
    TestReportLog& operator=(const TestReportLog&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Everything reported so far, as the log file holds it.
    std::string LogText() const;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// Puts the program-wide state back as start-up leaves it: an empty TimerTable
// and no unsaved events, a primed ReplyBuffer, the default settings, no open
// port and no title file name.
void ResetProgramState();
