#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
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

void SerialPort::DiscardInput() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

bool SerialPort::Write(std::span<const Byte> bytes) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The driver's buffer is full: wait a little for room, but never forever.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 2000) <= 0 || (p.revents & (POLLHUP | POLLERR)) != 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

ReadResult SerialPort::Read(std::span<Byte> into, std::chrono::milliseconds idleTimeout) {
    ReadResult result;
    if (fd_ < 0) return result;
    const int timeout = static_cast<int>(idleTimeout.count());
    while (result.count < into.size()) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.end = ReadEnd::Error;
            return result;
        }
        if (ready == 0) {
            result.end = ReadEnd::Silence;
            return result;
        }
        if ((p.revents & POLLIN) != 0) {
            const ssize_t n = ::read(fd_, into.data() + result.count, into.size() - result.count);
            if (n > 0) {
                result.count += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            result.end = (n == 0 || errno == EIO) ? ReadEnd::HangUp : ReadEnd::Error;
            return result;
        }
        // Hang-up or error with nothing left to read.
        result.end = (p.revents & POLLHUP) != 0 ? ReadEnd::HangUp : ReadEnd::Error;
        return result;
    }
    result.end = ReadEnd::Filled;
    return result;
}

void OpenPort() { PortHandle.Open(DeviceForPortName(BaseComm)); }

void ClosePort() { PortHandle.Close(); }
