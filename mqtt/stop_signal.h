// A signal one thread raises once to end another's waits at once: an eventfd
// that stays readable, so a poll() on it beside a socket or a lookup returns
// as soon as it is raised, before or during the wait.
#pragma once

#include <chrono>
#include <string>

class StopSignal {
  public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    ~StopSignal();

    // False with the reason when the system has no descriptor to spare.
    bool Open(std::string& error);
    void Raise();
    // What to poll for POLLIN; -1 before Open.
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// How a wait beside a stop signal ended.
enum class WaitEnd { Ready, Stopped, TimedOut, Failed };
// Waits until `fd` has one of `events`, `stopFd` is readable or `deadline`
// passes; a stop counts first. Failed, with poll()'s errno in `error`, when
// the wait itself fails.
WaitEnd WaitUnlessStopped(int fd, short events, int stopFd,
                          std::chrono::steady_clock::time_point deadline, int& error);
