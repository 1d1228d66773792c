/*
 * Opens a terminal device in raw, non-blocking mode and moves bytes through it under deadlines.
 * The reading methods turn their time-out into one fixed deadline and then call readSome in a
 * loop, so repeated short reads don't extend the wait. readSome's result steers those loops: Data
 * means go round again, Hangup and Timeout end them.
 */
#include "sim_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cp290sim {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A passed deadline gives 0, so poll checks once without blocking; a negative number would make it
// wait forever. Fractions are cut off: 1.7 ms left becomes 1.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class Wait { Data, Hangup, Timeout };

// Appends what is readable within the deadline to `into`, at most `limit` bytes.
Wait readSome(int fd, Clock::time_point deadline, std::size_t limit,
              std::vector<std::uint8_t>& into) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
    // An interrupted wait counts as Data with nothing appended, so the caller loops again against
    // the same deadline.
    if (ready < 0 && errno == EINTR) return Wait::Data;
    if (ready <= 0) return Wait::Timeout;
    // POLLIN is tested first, so bytes still queued when the other end closes are read before the
    // hang-up is reported.
    if ((p.revents & POLLIN) == 0) return Wait::Hangup;
    std::uint8_t buffer[1024];
    const std::size_t want = limit < sizeof buffer ? limit : sizeof buffer;
    const ssize_t n = ::read(fd, buffer, want);
    if (n > 0) {
        into.insert(into.end(), buffer, buffer + n);
        return Wait::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Wait::Data;
    return Wait::Hangup;  // end of file or EIO
}

}  // namespace

SimPort::SimPort(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) fail("open sim port");
    termios tio{};
    // The destructor doesn't run when a constructor throws, so each failure from here on has to
    // close the descriptor itself.
    if (::tcgetattr(fd_, &tio) != 0) {
        ::close(fd_);
        fail("tcgetattr");
    }
    ::cfmakeraw(&tio);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        ::close(fd_);
        fail("tcsetattr");
    }
    ::tcflush(fd_, TCIOFLUSH);  // nothing left over from an earlier user of the port
}

SimPort::~SimPort() {
    ::close(fd_);
}

void SimPort::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            fail("write sim port");
        }
        // A write may take only part of the data: if 4 of 10 bytes go out, the loop continues with
        // the remaining 6.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

std::vector<std::uint8_t> SimPort::read(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::uint8_t> got;
    while (got.size() < count) {
        // The limit shrinks as bytes arrive: with 4 of 10 received, at most 6 more are read, and
        // anything beyond stays queued for the next call.
        if (readSome(fd_, deadline, count - got.size(), got) != Wait::Data) break;
    }
    return got;
}

std::vector<std::uint8_t> SimPort::readFor(std::chrono::milliseconds window) {
    const auto deadline = Clock::now() + window;
    std::vector<std::uint8_t> got;
    while (readSome(fd_, deadline, SIZE_MAX, got) == Wait::Data) {
    }
    return got;
}

bool SimPort::waitForHangup(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::uint8_t> discarded;
    for (;;) {
        switch (readSome(fd_, deadline, SIZE_MAX, discarded)) {
            case Wait::Hangup:
                return true;
            case Wait::Timeout:
                return false;
            case Wait::Data:
                discarded.clear();
                break;
        }
    }
}

}  // namespace cp290sim
