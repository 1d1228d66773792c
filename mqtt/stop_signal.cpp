/*
 * Owns the eventfd behind a stop and polls it beside another descriptor until a deadline. Raise
 * has no effect until Open has succeeded.
 */
#include "mqtt/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

bool StopSignal::Open(std::string& error) {
    if (fd_ >= 0) return true;
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) error = std::string("cannot make a stop signal: ") + std::strerror(errno);
    return fd_ >= 0;
}

void StopSignal::Raise() {
    if (fd_ < 0) return;
    // Never read: the count only grows, and the descriptor stays readable.
    const std::uint64_t one = 1;
    // Only an interrupted write is tried again. A full counter fails with EAGAIN, and the
    // descriptor is readable then anyway.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

WaitEnd WaitUnlessStopped(int fd, short events, int stopFd,
                          std::chrono::steady_clock::time_point deadline, int& error) {
    pollfd waits[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        // Worked out anew on each pass, so an interrupted poll does not extend the deadline.
        // Rounding up turns 0.4 ms into 1 rather than an early timeout, and a passed deadline
        // becomes 0, because a negative timeout would wait forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(waits, 2, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            error = errno;
            return WaitEnd::Failed;
        }
        if (waits[1].revents != 0) return WaitEnd::Stopped;
        if (waits[0].revents != 0) return WaitEnd::Ready;
        if (ready == 0) return WaitEnd::TimedOut;
    }
}
