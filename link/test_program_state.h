// For tests: the program-wide state put back as start-up leaves it, and a
// fresh temporary folder to run in with that state before and after.
#pragma once

#include <filesystem>
#include <string>

// Puts the program-wide state of the core back as start-up leaves it: a
// primed ReplyBuffer, no port open
// or named, the default read
// timeout, neither a link reporter, a link wait hook nor a stray report hook,
// and no command on the line. The window program's own state (its settings
// and profile, its timer table, the title's file name) is reset by its test window
// (app/test_log_window.h).
void ResetProgramState();

// While one lives: a fresh temporary folder is the current one, and the
// program-wide state is as start-up leaves it when it comes and when it goes.
// The folder goes with it, whatever the test left in it.
class FreshProgramFolder {
  public:
    FreshProgramFolder();
    ~FreshProgramFolder();
    FreshProgramFolder(const FreshProgramFolder&) = delete;
    FreshProgramFolder& operator=(const FreshProgramFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    // All that the file of this name in the folder holds; empty when there is none.
    std::string FileText(const std::string& name) const;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
