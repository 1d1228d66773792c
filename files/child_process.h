// A program run as a child process, for the tests, the benchmarks and the
// simulator's starter: started with fork and exec, its output in pipes or a
// file, signalled and reaped. A start whose pipe, fork or exec failed says so
// and leaves no process behind; nothing is ever signalled but a child this
// object started and has not yet reaped, so no failure can turn a signal into
// one for a whole process group or for every process (kill with a pid <= 0).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Sends `signal` to the process `pid`; false, sending nothing, when `pid` is
// not a single process (0 or less) or the signal could not be sent.
bool SignalProcess(pid_t pid, int signal);

struct ChildSetup {
    std::vector<std::string> args;  // args[0] is the program
    bool searchPath = false;        // look the program up in PATH
    std::filesystem::path folder;   // the child's current folder; empty: this one
    bool pipeOutput = false;        // standard output into a pipe, read by OutputFd()
    bool pipeErrors = false;        // standard error into a pipe, read by ErrorFd()
    // Both outputs appended to this file (unless piped); empty: this process's.
    std::filesystem::path outputFile;
    // The child gets SIGTERM when this process dies without stopping it.
    bool endWithParent = false;
};

class ChildProcess {
  public:
    ChildProcess() = default;
    // Stops a child still running and closes the pipes.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program; false when no pipe, no process or no exec was had,
    // with Failure() saying which and why ("cannot run mosquitto: No such file
    // or directory"). A child that is still running is stopped first.
    bool Start(const ChildSetup& setup);
    const std::string& Failure() const { return failure_; }

    // The child's process id while it runs (or has ended unreaped); -1 otherwise.
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }
    // The read ends of the pipes asked for; -1 when there is none.
    int OutputFd() const { return output_; }
    int ErrorFd() const { return errors_; }
    void CloseOutputs();

    // Sends `signal` to the child; false, sending nothing, when there is none.
    bool Signal(int signal);
    // The exit status once the child ended within `timeout` (128 + the signal
    // that ended it), nothing while it still runs. The recorded status again
    // once reaped; -1 when nothing was ever started.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // Sends `signal` (0: none), waits up to `grace` for the child to end, then
    // kills it; its exit status as WaitExit gives it.
    int Stop(int signal = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(5));

  private:
    std::optional<int> Reap(bool block);

    pid_t pid_ = -1;
    int status_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string failure_;
};
