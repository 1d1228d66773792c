// Runs cp290-sim as a child process for a test: starts it, learns its pty
// path, gives access to its state file and log, and stops it again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "files/child_process.h"
#include "sim_state.h"

namespace cp290sim {

class SimProcess {
  public:
    struct Options {
        std::vector<std::string> args;  // extra cp290-sim arguments, e.g. {"--no-pacing"}
        bool stateFile = false;         // add --state-file in a private temporary directory
        bool logFile = false;           // add --log in that directory
        std::string simPath;            // empty: take it from the MIVRA_SIM environment variable
        std::chrono::milliseconds startTimeout{5000};
    };

    // Throws std::runtime_error if the simulator cannot be started or does not
    // print its pty path within the start time-out.
    explicit SimProcess(Options options);
    explicit SimProcess(std::vector<std::string> args = {});
    // Stops the simulator (SIGTERM, then SIGKILL if it lingers) and removes
    // the temporary directory.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& path() const { return ptyPath_; }  // the pty slave, e.g. /dev/pts/3
    pid_t pid() const { return child_.Pid(); }

    // Throw std::logic_error if the process was started without that file.
    const std::string& statePath() const;
    std::string stateText() const;
    SimState state() const;  // parsed state file; throws std::runtime_error if malformed
    const std::string& logPath() const;
    std::string logText() const;

    // Waits for the process to exit by itself. Returns its exit code (128 +
    // signal number if a signal ended it), or nothing if it is still running.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // Sends SIGTERM and waits; returns the exit code as waitForExit does.
    // Returns the recorded code again if the process had already ended.
    int stop();

  private:
    void start(const Options& options);

    ChildProcess child_;
    std::string ptyPath_;
    std::string tempDir_;
    std::string statePath_;
    std::string logPath_;
};

}  // namespace cp290sim
