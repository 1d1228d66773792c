#include "link/report_relay.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// A sender writes right after it connects; one that has not within this is dropped.
constexpr long long SenderWaitMs = 1000;
// How long a relay waits for room in a monitor's queue that is full.
constexpr std::chrono::milliseconds FullQueueWait{200};
// Random names tried before giving up; a clash is all but impossible.
constexpr int NameTries = 8;

long long NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string FolderFor(std::uint64_t token) {
    char name[32];
    std::snprintf(name, sizeof name, "mivra-relay-%010llx", static_cast<unsigned long long>(token));
    return std::string(RelayFolderRoot) + "/" + name;
}

std::string SocketIn(const std::string& folder) {
    return folder + "/reports";
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

std::uint64_t RandomToken() {
    std::uint64_t token = 0;
    if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) return 0;
    return token & ((std::uint64_t{1} << 40) - 1);
}

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The folder and the socket let in whom the device lets read and write:
// its group (when we may give them its group) and everybody when the device
// is open to everybody. Root needs no permission.
struct Access {
    gid_t group = static_cast<gid_t>(-1);
    bool others = false;
};

Access AccessLike(const std::string& device) {
    Access access;
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0) return access;
    if ((status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) access.group = status.st_gid;
    access.others = (status.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
    return access;
}

// Gives `path` the device's group when we may; the group bits are set only then.
mode_t GroupBits(const std::string& path, const Access& access, mode_t bits) {
    if (access.group == static_cast<gid_t>(-1)) return 0;
    return ::chown(path.c_str(), static_cast<uid_t>(-1), access.group) == 0 ? bits : 0;
}

}  // namespace

void RelayToMonitor(const SerialPort& port, std::span<const Byte> report) {
    if (report.size() != UnitReportLength) return;
    const int monitor = port.MonitorHolder();
    const std::optional<std::uint64_t> token = port.MonitorRelayToken();
    if (monitor <= 0 || !token) return;
    sockaddr_un address;
    if (!AddressOf(SocketIn(FolderFor(*token)), address)) return;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // A monitor's queue of waiting senders is long; only one that stopped
    // taking them fills it, and that one is not waited for long.
    const auto giveUp = std::chrono::steady_clock::now() + FullQueueWait;
    int connected = -1;
    while ((connected =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EAGAIN && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    ucred peer{};
    socklen_t length = sizeof peer;
    // Only the process holding the monitor role hears what the line said.
    if (connected == 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
        peer.pid == monitor) {
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(FullQueueWait.count())) > 0)
            ::send(fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
}

ReportRelayListener::~ReportRelayListener() {
    Stop();
}

void ReportRelayListener::Stop() {
    for (const Sender& sender : senders_) ::close(sender.fd);
    senders_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!socket_.empty()) ::unlink(socket_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    if (port_ != nullptr) port_->WithdrawRelayToken(token_);
    port_ = nullptr;
    socket_.clear();
    folder_.clear();
}

bool ReportRelayListener::Listen(SerialPort& port) {
    Stop();
    error_.clear();
    // A folder of a fresh random name is ours alone: made by us, written by
    // nobody else; a name someone made before is passed over.
    for (int attempt = 0; attempt < NameTries && folder_.empty(); ++attempt) {
        const std::uint64_t token = RandomToken();
        const std::string folder = FolderFor(token);
        if (::mkdir(folder.c_str(), S_IRWXU) == 0) {
            folder_ = folder;
            token_ = token;
        } else if (errno != EEXIST) {
            error_ = Failed(("cannot make " + folder).c_str());
            return false;
        }
    }
    if (folder_.empty()) {
        error_ = "no free name for the relay's folder in " + std::string(RelayFolderRoot);
        return false;
    }
    socket_ = SocketIn(folder_);
    sockaddr_un address;
    const Access access = AccessLike(port.Device());
    fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || !AddressOf(socket_, address) ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error_ = Failed(("cannot listen on " + socket_).c_str());
        Stop();
        return false;
    }
    // Connecting needs write permission on the socket and search permission on
    // its folder: both follow the device's read and write permission.
    const mode_t socketMode = S_IRUSR | S_IWUSR | GroupBits(socket_, access, S_IRGRP | S_IWGRP) |
                              (access.others ? S_IROTH | S_IWOTH : 0);
    const mode_t folderMode =
        S_IRWXU | GroupBits(folder_, access, S_IXGRP) | (access.others ? S_IXOTH : 0);
    if (::chmod(socket_.c_str(), socketMode) != 0 || ::listen(fd_, SOMAXCONN) != 0 ||
        ::chmod(folder_.c_str(), folderMode) != 0) {
        error_ = Failed(("cannot listen on " + socket_).c_str());
        Stop();
        return false;
    }
    if (!port.PublishRelayToken(token_)) {
        error_ = Failed(("cannot tell other programs about " + socket_).c_str());
        Stop();
        return false;
    }
    port_ = &port;
    return true;
}

std::vector<ReportBytes> ReportRelayListener::Take() {
    std::vector<ReportBytes> reports;
    if (fd_ < 0) return reports;
    for (int client;
         (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        senders_.push_back({client, NowMs() + SenderWaitMs});
    const long long now = NowMs();
    for (auto it = senders_.begin(); it != senders_.end();) {
        ReportBytes report{};
        const ssize_t n = ::recv(it->fd, report.data(), report.size(), MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(report.size())) reports.push_back(report);
        // One report a connection; a sender that has said nothing yet gets a moment more.
        const bool waiting = n < 0 && (errno == EAGAIN || errno == EINTR) && now < it->until;
        if (waiting) {
            ++it;
            continue;
        }
        ::close(it->fd);
        it = senders_.erase(it);
    }
    return reports;
}
