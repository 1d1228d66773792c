#include "files/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// What the child reports through the status pipe when it cannot become the
// program: the step that failed and its errno. Nothing comes when exec worked.
enum class ChildStep : int { Folder, OutputFile, Exec };

struct StepFailure {
    ChildStep step;
    int error;
};

void ClosePipe(int ends[2]) {
    for (int k = 0; k < 2; ++k)
        if (ends[k] >= 0) ::close(ends[k]);
    ends[0] = ends[1] = -1;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void FailInChild(int statusPipe, ChildStep step) {
    const StepFailure failure{step, errno};
    if (::write(statusPipe, &failure, sizeof failure) < 0) {
    }
    ::_exit(127);
}

std::string StepText(ChildStep step, const ChildSetup& setup) {
    switch (step) {
        case ChildStep::Folder:
            return "cannot enter " + setup.folder.string();
        case ChildStep::OutputFile:
            return "cannot open " + setup.outputFile.string();
        case ChildStep::Exec:
            break;
    }
    return "cannot run " + setup.args[0];
}

int ExitStatusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

bool SignalProcess(pid_t pid, int signal) {
    return pid > 0 && ::kill(pid, signal) == 0;
}

ChildProcess::~ChildProcess() {
    if (Running()) Stop();
    CloseOutputs();
}

void ChildProcess::CloseOutputs() {
    for (int* fd : {&output_, &errors_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool ChildProcess::Start(const ChildSetup& setup) {
    if (Running()) Stop();
    CloseOutputs();
    status_ = -1;
    failure_.clear();
    if (setup.args.empty()) {
        failure_ = "no program to run";
        return false;
    }
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<std::string> args = setup.args;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string folder = setup.folder.string();
    const std::string outputFile = setup.outputFile.string();

    int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    const auto fail = [&](const char* what) {
        failure_ = std::string(what) + ": " + std::strerror(errno);
        ClosePipe(out);
        ClosePipe(err);
        ClosePipe(status);
        return false;
    };
    if ((setup.pipeOutput && ::pipe2(out, O_CLOEXEC) != 0) ||
        (setup.pipeErrors && ::pipe2(err, O_CLOEXEC) != 0) || ::pipe2(status, O_CLOEXEC) != 0)
        return fail("cannot make a pipe");
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return fail("cannot start a process");
    if (child == 0) {
        if (setup.endWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The parent may have died before the request was made.
            if (::getppid() != parent) ::_exit(127);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            FailInChild(status[1], ChildStep::Folder);
        if (!outputFile.empty() && !(setup.pipeOutput && setup.pipeErrors)) {
            const int file =
                ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (file < 0) FailInChild(status[1], ChildStep::OutputFile);
            if (!setup.pipeOutput) ::dup2(file, STDOUT_FILENO);
            if (!setup.pipeErrors) ::dup2(file, STDERR_FILENO);
        }
        if (setup.pipeOutput) ::dup2(out[1], STDOUT_FILENO);
        if (setup.pipeErrors) ::dup2(err[1], STDERR_FILENO);
        if (setup.searchPath)
            ::execvp(argv[0], argv.data());
        else
            ::execv(argv[0], argv.data());
        FailInChild(status[1], ChildStep::Exec);
    }
    pid_ = child;
    ::close(status[1]);
    status[1] = -1;
    // The status pipe closes at exec, with nothing in it; a failure report
    // comes before the child exits.
    StepFailure failure{};
    ssize_t got;
    do {
        got = ::read(status[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ClosePipe(status);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        Reap(true);
        status_ = -1;  // it never ran
        errno = failure.error;
        failure_ = StepText(failure.step, setup) + ": " + std::strerror(failure.error);
        ClosePipe(out);
        ClosePipe(err);
        return false;
    }
    if (out[1] >= 0) ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    output_ = out[0];
    errors_ = err[0];
    return true;
}

bool ChildProcess::Signal(int signal) {
    return Running() && SignalProcess(pid_, signal);
}

std::optional<int> ChildProcess::Reap(bool block) {
    if (!Running()) return status_;
    int raw = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return std::nullopt;
    // Reaped, or not ours to reap any more (ECHILD): either way it is gone.
    status_ = done == pid_ ? ExitStatusOf(raw) : -1;
    pid_ = -1;
    return status_;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto status = Reap(false)) return status;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
    if (!Running()) return status_;
    if (signal != 0) Signal(signal);
    if (const auto status = WaitExit(grace)) return *status;
    Signal(SIGKILL);
    return *Reap(true);
}
