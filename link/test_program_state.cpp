/*
 * Gives a test a clean start by resetting the core's global state and making a new temporary
 * directory the current one, until the destructor resets the state again and returns to the
 * previous directory.
 */
#include "link/test_program_state.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "link/exchange.h"
#include "link/line_command.h"
#include "link/link_reporter.h"
#include "link/link_wait.h"
#include "link/serial_port.h"
#include "link/timer_table.h"

void ResetProgramState() {
    PortHandle.Forget();
    PrimeReplyBuffer();
    SetReadTimeout(DefaultReadTimeout);
    SetLinkReporter(nullptr);
    SetLinkWaitHook(nullptr);
    ResetLineCommands();
}

FreshProgramFolder::FreshProgramFolder() {
    ResetProgramState();
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "mivra-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so afterwards pattern holds the path of the directory
    // it made.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
}

FreshProgramFolder::~FreshProgramFolder() {
    // Put back first, so that no profile is left open in a folder that goes.
    ResetProgramState();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A failed removal is reported through the error code, because an exception must not leave a
    // destructor.
    std::filesystem::remove_all(folder_, ignored);
}

std::string FreshProgramFolder::FileText(const std::string& name) const {
    std::ifstream in(folder_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
