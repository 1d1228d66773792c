// Runs mivractl as a script would, for the tests: its output, its messages
// and its exit status.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) return;
        std::vector<std::string> all = {Program()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::close(out[0]);
            ::close(err[0]);
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }

    pid_t Pid() const { return pid_; }

    // How long Finish waits before it interrupts, and then kills, the run.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    Outcome Finish(std::size_t stopWhenLines = 0) {
        Outcome o;
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        bool interrupted = false;
        bool outOpen = true, errOpen = true;
        while (outOpen || errOpen) {
            if (stopWhenLines > 0 && !interrupted &&
                (Lines(o.out) >= stopWhenLines || std::chrono::steady_clock::now() > deadline)) {
                ::kill(pid_, SIGINT);
                interrupted = true;
            }
            pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            ::poll(p, 2, 100);
            outOpen = outOpen && Drain(out_, p[0].revents, o.out);
            errOpen = errOpen && Drain(err_, p[1].revents, o.err);
            if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(5)) {
                ::kill(pid_, SIGKILL);
                break;
            }
        }
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        ::close(out_);
        ::close(err_);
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
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::chrono::milliseconds timeout_{10000};
};

}  // namespace ctltest
