// For tests of what file permissions forbid: root is bound by none, so as root
// the check runs in a child process that has become the user nobody (who must
// be able to reach the files: hand them over first); as anyone else it runs
// here. The check returns what went wrong, or an empty text.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

inline constexpr uid_t NobodyId = 65534;

inline std::string AsUnprivilegedUser(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    std::fflush(nullptr);  // nothing buffered is written twice
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(pipe[0]);
        std::string failure;
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            failure = "cannot become nobody";
        else
            failure = check();
        if (!failure.empty() && ::write(pipe[1], failure.data(), failure.size()) < 0) {
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the check's process ended abnormally";
    return failure;
}
