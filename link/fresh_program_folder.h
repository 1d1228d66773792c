// For tests: a fresh temporary folder to run in. The core keeps no
// program-wide state: each test makes the ControllerLink it works on.
#pragma once

#include <filesystem>
#include <string>

// While one lives: a fresh temporary folder is the current one. The folder
// goes with it, whatever the test left in it.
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
