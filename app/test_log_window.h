// For tests of the report-writing handlers: a frame with a vertical scroll bar
// and a client window that keeps a WindowData and an activity log, in a
// FreshProgramFolder, with the link reporter appending to that log.
#pragma once

#include <filesystem>
#include <string>

#include "link/fresh_program_folder.h"
#include "platform/pm_types.h"

// The test window's procedure: keeps the WindowData and paints the log.
MRESULT TestLogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class TestLogWindow {
  public:
    TestLogWindow();
    ~TestLogWindow();
    TestLogWindow(const TestLogWindow&) = delete;
    TestLogWindow& operator=(const TestLogWindow&) = delete;

    HWND client() const { return client_; }
    HWND frame() const { return frame_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // Everything appended so far, as the log file holds it.
    std::string LogText() const;

  private:
    FreshProgramFolder folder_;
    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};
