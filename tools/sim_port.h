// The computer's end of the line in tests: opens the simulator's pty slave
// like a serial port in raw mode, with time-outs on every wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cp290sim {

class SimPort {
  public:
    // Throws std::system_error if the port cannot be opened or configured.
    explicit SimPort(const std::string& path);
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    int fd() const { return fd_; }

    // Writes every byte; throws std::system_error on failure.
    void write(std::span<const std::uint8_t> bytes);

    // Returns once `count` bytes have arrived, or with what arrived by the time-out.
    std::vector<std::uint8_t> read(std::size_t count, std::chrono::milliseconds timeout);

    // Collects whatever arrives within `window`.
    std::vector<std::uint8_t> readFor(std::chrono::milliseconds window);

    // True once the line reports a hang-up (POLLHUP, end of file or EIO)
    // within the time-out; bytes still arriving before it are discarded.
    bool waitForHangup(std::chrono::milliseconds timeout);

  private:
    int fd_ = -1;
};

}  // namespace cp290sim
