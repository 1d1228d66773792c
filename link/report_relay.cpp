#include "link/report_relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// A sender writes right after it connects; one that does not is not waited for long.
constexpr int ReceiveWait = 100;

// An abstract local socket: nothing in the file system to leave behind.
socklen_t AddressOf(pid_t process, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "mivra-report-relay-" + std::to_string(process);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool PeerOf(int fd, ucred& peer) {
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
}

}  // namespace

void RelayToMonitor(const SerialPort& port, std::span<const Byte> report) {
    const int monitor = port.MonitorHolder();
    if (monitor <= 0 || report.size() != RelayedReport{}.size()) return;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address;
    const socklen_t length = AddressOf(monitor, address);
    ucred peer{};
    // Only the process that holds the monitor role, which has the port open,
    // hears what the line said: not whoever took its socket's name first.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        PeerOf(fd, peer) && peer.pid == monitor)
        ::send(fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

ReportRelayListener::~ReportRelayListener() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReportRelayListener::Listen() {
    fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_un address;
    const socklen_t length = AddressOf(::getpid(), address);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(fd_, 16) == 0)
        return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

std::vector<RelayedReport> ReportRelayListener::Take() {
    std::vector<RelayedReport> reports;
    if (fd_ < 0) return reports;
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        ucred peer{};
        RelayedReport report{};
        // The sender wrote before it closed; a report of another user is not taken.
        const bool trusted = PeerOf(client, peer) && (peer.uid == ::getuid() || peer.uid == 0);
        pollfd ready{client, POLLIN, 0};
        if (trusted && ::poll(&ready, 1, ReceiveWait) > 0 &&
            ::recv(client, report.data(), report.size(), MSG_DONTWAIT) ==
                static_cast<ssize_t>(report.size()))
            reports.push_back(report);
        ::close(client);
    }
    return reports;
}
