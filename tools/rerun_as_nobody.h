// For a test that root would pass for the wrong reason (root may write into any
// file): run as root, it runs its own test again in a child process as the user
// nobody, dropping privileges the way the fault scenarios do (setpriv), in /tmp
// where nobody can make its own test folder.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace unprivileged {

struct Rerun {
    bool ran = false;  // false: it could not run as nobody, and reason says why
    std::string reason;
    int status = -1;     // the child's exit status
    std::string output;  // what the child printed
};

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the test now running again, alone, as nobody.
inline Rerun RerunCurrentTestAsNobody() {
    Rerun rerun;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        rerun.reason = "there is no user nobody";
        return rerun;
    }
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        rerun.reason = "setpriv is not installed";
        return rerun;
    }
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::string drop = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                             " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
    // Every folder above the test program must let nobody through.
    if (error || std::system((drop + "test -x " + ShellQuoted(program)).c_str()) != 0) {
        rerun.reason = "nobody cannot reach " + program;
        return rerun;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    const std::string command = "cd /tmp && TMPDIR=/tmp " + drop + ShellQuoted(program) +
                                " --gtest_filter=" + ShellQuoted(filter) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        rerun.reason = "the test could not be started again";
        return rerun;
    }
    std::array<char, 4096> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr)
        rerun.output += chunk.data();
    const int status = pclose(pipe);
    rerun.ran = true;
    rerun.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return rerun;
}

// Whether the child ran the test to a pass (not a skip, not a filter that matched nothing).
inline bool PassedOnce(const Rerun& rerun) {
    return rerun.ran && rerun.status == 0 &&
           rerun.output.find("[  PASSED  ] 1 test.") != std::string::npos &&
           rerun.output.find("[  SKIPPED ]") == std::string::npos;
}

}  // namespace unprivileged
