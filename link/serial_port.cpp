#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/settings.h"

SerialPort PortHandle;

namespace {

// The line as the controller needs it. Each step goes on whatever the one
// before returned: a device that refuses a request keeps its own setting for it.
void Configure(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B600);
        cfsetospeed(&tio, B600);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
        tio.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio);
    }
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &dtr);  // a pseudo-terminal refuses these: ENOTTY, ignored
    int rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &rts);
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

bool SerialPort::Open(const std::string& device) {
    Close();
    device_ = device;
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
    Configure(fd_);
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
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

void OpenPort() {
    PortHandle.Open(DeviceForPortName(BaseComm));
}

void ClosePort() {
    PortHandle.Close();
}
