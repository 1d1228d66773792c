// Runs mivractl as a script would, for the tests: its output, its messages
// and its exit status.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/child_process.h"

namespace ctltest {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs mivractl in `folder`; when `stopWhenLines` is given, waits until that
// many lines came on standard output (or ten seconds passed), then sends SIGINT.
class CtlRun {
  public:
    CtlRun(const std::vector<std::string>& args, const std::filesystem::path& folder) {
        ChildSetup setup;
        setup.args = {Program()};
        setup.args.insert(setup.args.end(), args.begin(), args.end());
        setup.folder = folder;
        setup.pipeOutput = true;
        setup.pipeErrors = true;
        child_.Start(setup);
    }

    // The run's process id while it runs; -1 when it could not start or has ended.
    pid_t Pid() const { return child_.Pid(); }
    // Sends `signal` to the run; false when it is not running.
    bool Signal(int signal) { return child_.Signal(signal); }

    // How long Finish waits before it interrupts, and then kills, the run.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // A run that could not start ends with status -1 and says why on its
    // standard error.
    Outcome Finish(std::size_t stopWhenLines = 0) {
        Outcome o;
        if (!child_.Running()) {
            o.err = child_.Failure();
            return o;
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        bool interrupted = false;
        bool outOpen = true, errOpen = true;
        while (outOpen || errOpen) {
            if (stopWhenLines > 0 && !interrupted &&
                (Lines(o.out) >= stopWhenLines || std::chrono::steady_clock::now() > deadline)) {
                child_.Signal(SIGINT);
                interrupted = true;
            }
            pollfd p[2] = {{child_.OutputFd(), POLLIN, 0}, {child_.ErrorFd(), POLLIN, 0}};
            ::poll(p, 2, 100);
            outOpen = outOpen && Drain(child_.OutputFd(), p[0].revents, o.out);
            errOpen = errOpen && Drain(child_.ErrorFd(), p[1].revents, o.err);
            if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(5)) {
                child_.Signal(SIGKILL);
                break;
            }
        }
        o.status = child_.Stop(0, std::chrono::seconds(60));
        child_.CloseOutputs();
        return o;
    }

  private:
    static std::string Program() {
        const char* path = std::getenv("MIVRACTL");
        return path ? path : "mivractl";
    }
    static std::size_t Lines(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // False once the pipe is closed.
    static bool Drain(int fd, short revents, std::string& into) {
        if ((revents & (POLLIN | POLLHUP)) == 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    ChildProcess child_;
    std::chrono::milliseconds timeout_{10000};
};

}  // namespace ctltest
