#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

SerialPort PortHandle;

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
// exchange lock (flock) and name the process that holds them.
constexpr off_t MonitorByte = 0;
constexpr off_t WaitingByte = 1;

bool SetRecordLock(int fd, short type, off_t at) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// The process whose lock on the byte would keep us from a write lock, 0 for none.
pid_t RecordLockHolder(int fd, off_t at) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
    return lock.l_pid > 0 ? lock.l_pid : -1;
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
    error_.clear();
    // Non-blocking so that opening never waits for a carrier; reads and writes poll.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (!isatty(fd_)) {
        error_ = "Not a serial device";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    Configure();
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
}

void SerialPort::Forget() {
    Close();
    device_.clear();
    name_.clear();
    error_.clear();
}

bool SerialPort::HungUp() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::AnnounceWaiting(bool waiting) {
    if (fd_ >= 0) SetRecordLock(fd_, waiting ? F_RDLCK : F_UNLCK, WaitingByte);
}

bool SerialPort::OthersWaiting() const {
    return fd_ >= 0 && RecordLockHolder(fd_, WaitingByte) != 0;
}

bool SerialPort::TakeMonitorRole() {
    return fd_ >= 0 && SetRecordLock(fd_, F_WRLCK, MonitorByte);
}

int SerialPort::MonitorHolder() const {
    if (fd_ < 0) return 0;
    const pid_t holder = RecordLockHolder(fd_, MonitorByte);
    return holder > 0 ? holder : 0;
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

void OpenPort(std::string_view portName) {
    // A copy: the name may be PortHandle's own, which opening replaces.
    const std::string name(portName);
    PortHandle.Open(DeviceForPortName(name), name);
}

void ClosePort() {
    PortHandle.Close();
}
