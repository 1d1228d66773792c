/*
 * Makes a temporary folder the current one for an object's lifetime, then steps back out and
 * deletes it.
 */
#include "link/fresh_program_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

FreshProgramFolder::FreshProgramFolder() {
    previous_ = std::filesystem::current_path();
    // mkdtemp writes the chosen name over the X's, so the pattern must be a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "mivra-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
}

FreshProgramFolder::~FreshProgramFolder() {
    // Leaves the folder before deleting it, so the process isn't left in a folder that is gone.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string FreshProgramFolder::FileText(const std::string& name) const {
    // A missing file yields no characters, hence an empty string.
    std::ifstream in(folder_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
