#include "mqtt/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool StopSignal::Raised() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}
