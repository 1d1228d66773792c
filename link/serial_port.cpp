#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The line as the controller needs it, from the settings the device has now.
termios Wanted(termios tio) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B600);
    cfsetospeed(&tio, B600);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tio;
}

bool SameLine(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME] && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// DTR dropped, RTS raised; a pseudo-terminal has no modem lines (ENOTTY).
bool ModemLinesWanted(int fd) {
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_DTR) == 0 && (lines & TIOCM_RTS) != 0;
}

// How long opening waits for another program's exchange to end before it
// would change the line's settings.
constexpr std::chrono::milliseconds ConfigureLockWait{5000};

// Byte ranges of the device's POSIX record locks, which are apart from the
// exchange lock (flock) and name the process that holds them. Only a program
// that has the device open can set or see them. The offsets lie far beyond
// any data: a tty has none, and a lock may stand anywhere.
// A listener's relay token: one byte at RelayBase + token.
constexpr off_t RelayBase = off_t{1} << 40;
constexpr std::uint64_t RelayTokenLimit = std::uint64_t{1} << 40;
// A waiter's announcement: one byte at WaitingBase + the milliseconds of the
// system's monotonic clock when it was last renewed, the same clock for every
// process, so the lock itself tells how fresh it is.
constexpr off_t WaitingBase = off_t{1} << 50;
constexpr std::chrono::milliseconds RenewEvery{50};

off_t MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<off_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SetRecordLock(int fd, short type, off_t at) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// Another process's lock that would keep us from a write lock on
// [at, at + length) (length 0: to the end of all offsets), if any.
std::optional<struct flock> OtherLockIn(int fd, off_t at, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = length;
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return std::nullopt;
    return lock;
}

}  // namespace

std::string DeviceForPortName(std::string_view portName) {
    if (portName.find('/') != std::string_view::npos) return std::string(portName);
    if (portName.size() == 4 && portName.substr(0, 3) == "COM" && portName[3] >= '1' &&
        portName[3] <= '4') {
        return "/dev/ttyS" + std::string(1, static_cast<char>(portName[3] - 1));
    }
    return "/dev/" + std::string(portName);
}

bool SerialPort::Open(const std::string& device, std::string_view name) {
    Close();
    device_ = device;
    name_ = name.empty() ? device : std::string(name);
    openError_ = {};
    // Non-blocking so that opening never waits for a carrier; reads and writes poll.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        openError_ = {PortOpenError::Kind::System, errno};
        return false;
    }
    if (!isatty(fd_)) {
        openError_ = {PortOpenError::Kind::NotASerialDevice, 0};
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    Configure();
    ++opens_;
    return true;
}

// A device another program already set up is left alone: writing the same
// settings again may still reset a serial chip in the middle of its exchange.
void SerialPort::Configure() {
    termios now{};
    const bool known = tcgetattr(fd_, &now) == 0;
    const termios wanted = Wanted(now);
    if (known && SameLine(now, wanted) && ModemLinesWanted(fd_)) return;
    const auto deadline = std::chrono::steady_clock::now() + ConfigureLockWait;
    bool locked = TryLock();
    while (!locked && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
        locked = TryLock();
    }
    // Another program's exchange kept the lock all along: it uses the line as
    // it is, and it is not changed under it.
    if (!locked) return;
    // Each step goes on whatever the one before returned: a device that refuses
    // a request keeps its own setting for it.
    if (known) tcsetattr(fd_, TCSANOW, &wanted);
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &dtr);  // a pseudo-terminal refuses these: ENOTTY, ignored
    int rts = TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &rts);
    Unlock();
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // Output still queued is ours only while no other exchange runs.
    if (TryLock()) tcflush(fd_, TCOFLUSH);
    ::close(fd_);  // lets go of every lock this program held on the device
    fd_ = -1;
    waitingAt_ = 0;
}

void SerialPort::Forget() {
    Close();
    device_.clear();
    name_.clear();
    openError_ = {};
}

bool SerialPort::HungUp() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::AnnounceWaiting(bool waiting) {
    if (fd_ < 0) return;
    const off_t old = static_cast<off_t>(waitingAt_);
    if (!waiting) {
        if (old != 0) SetRecordLock(fd_, F_UNLCK, old);
        waitingAt_ = 0;
        return;
    }
    const off_t now = WaitingBase + MonotonicMs();
    if (old != 0 && now - old < RenewEvery.count()) return;
    // The new one stands before the old one goes: the announcement never lapses.
    if (!SetRecordLock(fd_, F_RDLCK, now)) return;
    if (old != 0) SetRecordLock(fd_, F_UNLCK, old);
    waitingAt_ = now;
}

bool SerialPort::OthersWaiting() const {
    if (fd_ < 0) return false;
    const off_t freshFrom = WaitingBase + MonotonicMs() - WaitingFreshness.count();
    return OtherLockIn(fd_, freshFrom, 0).has_value();
}

bool SerialPort::PublishRelayToken(std::uint64_t token) {
    return fd_ >= 0 && token < RelayTokenLimit &&
           SetRecordLock(fd_, F_WRLCK, RelayBase + static_cast<off_t>(token));
}

void SerialPort::WithdrawRelayToken(std::uint64_t token) {
    if (fd_ >= 0 && token < RelayTokenLimit)
        SetRecordLock(fd_, F_UNLCK, RelayBase + static_cast<off_t>(token));
}

bool SerialPort::RelayTokenHeld(std::uint64_t token) const {
    return fd_ >= 0 && token < RelayTokenLimit &&
           OtherLockIn(fd_, RelayBase + static_cast<off_t>(token), 1).has_value();
}

std::vector<SerialPort::RelayListenerLock> SerialPort::RelayListeners() const {
    std::vector<RelayListenerLock> found;
    if (fd_ < 0) return found;
    // F_GETLK names one lock at a time: the ranges still to look in are split
    // around each one found.
    std::vector<std::pair<off_t, off_t>> ranges{{RelayBase, static_cast<off_t>(RelayTokenLimit)}};
    for (int look = 0; look < 2 * RelayListenerLimit && !ranges.empty() &&
                       found.size() < static_cast<std::size_t>(RelayListenerLimit);
         ++look) {
        const auto [from, length] = ranges.back();
        ranges.pop_back();
        const std::optional<struct flock> lock = OtherLockIn(fd_, from, length);
        if (!lock) continue;
        // A lock over more than one byte is nobody's number; its whole span is passed over.
        const off_t start = std::max(lock->l_start, from);
        const off_t end =
            lock->l_len == 0 ? from + length : std::min(lock->l_start + lock->l_len, from + length);
        if (start >= end) continue;
        if (lock->l_len == 1 && lock->l_pid > 0)
            found.push_back({static_cast<std::uint64_t>(start - RelayBase), lock->l_pid});
        if (start > from) ranges.emplace_back(from, start - from);
        if (end < from + length) ranges.emplace_back(end, from + length - end);
    }
    return found;
}

std::optional<std::uint64_t> SerialPort::DeviceNumber() const {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_rdev);
}

std::optional<bool> SerialPort::ClearToSend() const {
    int lines = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0) return std::nullopt;
    return (lines & TIOCM_CTS) != 0;
}

bool SerialPort::TryLock() {
    if (fd_ < 0) return false;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void SerialPort::Unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

std::size_t SerialPort::PendingInput() const {
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

void SerialPort::DiscardInput() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

namespace {

// A pulled adapter or a dropped remote line reads as one of these, not as a fault of the call.
LineEnd EndForError(int error) {
    return (error == EIO || error == ENXIO || error == ENODEV) ? LineEnd::HangUp : LineEnd::Error;
}

// Waits for the line to be ready for `events`; Quiet when the wait ran out.
LineEnd WaitFor(int fd, short events, std::chrono::milliseconds wait) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready < 0) return errno == EINTR ? LineEnd::Quiet : LineEnd::Error;
    if (ready == 0) return LineEnd::Quiet;
    if ((p.revents & events) != 0) return LineEnd::Moved;
    // Hang-up or error with nothing left to read or no room to write.
    return (p.revents & POLLHUP) != 0 ? LineEnd::HangUp : LineEnd::Error;
}

}  // namespace

LineResult SerialPort::WriteSome(std::span<const Byte> bytes, std::chrono::milliseconds wait) {
    LineResult result;
    if (fd_ < 0) return result;
    result.end = WaitFor(fd_, POLLOUT, wait);
    if (result.end != LineEnd::Moved) return result;
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
        result.count = static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EINTR) {
        result.end = LineEnd::Quiet;
    } else {
        result.end = EndForError(errno);
    }
    return result;
}

LineEnd SerialPort::WaitForInput(std::chrono::milliseconds wait) {
    return fd_ < 0 ? LineEnd::Error : WaitFor(fd_, POLLIN, wait);
}

LineResult SerialPort::ReadSome(std::span<Byte> into, std::chrono::milliseconds wait) {
    LineResult result;
    if (fd_ < 0) return result;
    result.end = WaitFor(fd_, POLLIN, wait);
    if (result.end != LineEnd::Moved) return result;
    const ssize_t n = ::read(fd_, into.data(), into.size());
    if (n > 0) {
        result.count = static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        result.end = LineEnd::Quiet;
    } else {
        result.end = n == 0 ? LineEnd::HangUp : EndForError(errno);
    }
    return result;
}
