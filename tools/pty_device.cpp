/*
 * Opens a pseudo-terminal pair for the simulator, with a non-blocking master and a raw 600 baud
 * slave. It keeps its own slave descriptor open, because on Linux reads on the master fail with
 * EIO once the last slave is closed, and the program may close and reopen the port.
 */
#include "pty_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace cp290sim {
namespace {

// Reads errno, so it has to directly follow the failed call.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyDevice::PtyDevice() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) fail("posix_openpt");
    try {
        if (fcntl(master_, F_SETFD, FD_CLOEXEC) < 0) fail("fcntl(FD_CLOEXEC)");
        if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) < 0) {
            fail("fcntl(O_NONBLOCK)");
        }
        if (grantpt(master_) < 0) fail("grantpt");
        if (unlockpt(master_) < 0) fail("unlockpt");
        const char* name = ptsname(master_);
        if (name == nullptr) fail("ptsname");
        slavePath_ = name;
        heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (heldSlave_ < 0) fail("open pty slave");
        termios tio{};
        if (tcgetattr(heldSlave_, &tio) < 0) fail("tcgetattr");
        // Raw mode turns off echo and line editing, which would alter binary frames.
        cfmakeraw(&tio);
        cfsetispeed(&tio, B600);
        cfsetospeed(&tio, B600);
        if (tcsetattr(heldSlave_, TCSANOW, &tio) < 0) fail("tcsetattr");
    } catch (...) {
        // A throwing constructor gets no destructor call, so the descriptors are closed here.
        close();
        throw;
    }
}

PtyDevice::~PtyDevice() {
    close();
}

int PtyDevice::unreadBytes() const {
    int count = 0;
    // The held slave shares the slave's input queue, so it sees what the program has not read.
    if (heldSlave_ < 0 || ::ioctl(heldSlave_, TIOCINQ, &count) != 0) return 0;
    return count;
}

void PtyDevice::close() {
    if (master_ >= 0) ::close(master_);
    if (heldSlave_ >= 0) ::close(heldSlave_);
    // Makes a second close() harmless.
    master_ = -1;
    heldSlave_ = -1;
}

}  // namespace cp290sim
