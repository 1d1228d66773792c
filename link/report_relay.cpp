#include "link/report_relay.h"

#include <dirent.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/reply_shape.h"

namespace {

// A sender writes right after it connects; one that has not within this is dropped.
constexpr long long SenderWaitMs = 1000;
// How long a relay waits for room in listeners' queues that are full.
constexpr std::chrono::milliseconds FullQueueWait{200};
// Reports of this program's own exchanges kept for its own listener, at most:
// a listener that is never asked loses the oldest, not the program's memory.
constexpr std::size_t OwnProgramRoom = 4096;
// A folder whose number nobody publishes is left alone this long: its
// listener may still be starting.
constexpr long long StaleAfterSeconds = 2;

// Random names tried before giving up; a clash is all but impossible.
constexpr int NameTries = 8;

long long NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A listener's folder names the device it listens for and its number, so
// that what a killed listener left can be told from what others use.
std::string FolderPrefix(std::uint64_t device) {
    char name[40];
    std::snprintf(name, sizeof name, "mivra-relay-%" PRIx64 "-", device);
    return name;
}

std::string FolderFor(std::uint64_t device, std::uint64_t token) {
    char number[16];
    std::snprintf(number, sizeof number, "%010" PRIx64, token);
    return std::string(RelayFolderRoot) + "/" + FolderPrefix(device) + number;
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

namespace {

// One listener of another program being reached.
struct Reaching {
    int fd = -1;
    int pid = 0;
    sockaddr_un address{};
    bool connected = false;
};

// Connects to every listener at once, retrying those whose queue of waiting
// senders is full until `giveUp`; any other refusal (a killed listener's
// socket) drops that one at once.
void ConnectAll(std::vector<Reaching>& listeners, std::chrono::steady_clock::time_point giveUp) {
    for (;;) {
        bool full = false;
        for (Reaching& listener : listeners) {
            if (listener.fd < 0 || listener.connected) continue;
            if (::connect(listener.fd, reinterpret_cast<const sockaddr*>(&listener.address),
                          sizeof listener.address) == 0) {
                listener.connected = true;
            } else if (errno == EAGAIN) {
                full = true;
            } else {
                ::close(listener.fd);
                listener.fd = -1;
            }
        }
        if (!full || std::chrono::steady_clock::now() >= giveUp) return;
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
}

}  // namespace

void RelayReport(ControllerLink& link, std::span<const Byte> report, RelayReach reach) {
    const SerialPort& port = link.port;
    if (report.size() != UnitReportLength) return;
    const std::optional<std::uint64_t> device = port.DeviceNumber();
    if (!device) return;
    if (reach == RelayReach::Everyone) {
        ReportBytes bytes;
        std::copy(report.begin(), report.end(), bytes.begin());
        const std::lock_guard<std::mutex> hold(link.ownListeners.lock);
        for (ReportRelayListener* listener : link.ownListeners.listeners) {
            if (listener->device_ != device) continue;
            if (listener->ownPrograms_.size() == OwnProgramRoom) listener->ownPrograms_.pop_front();
            listener->ownPrograms_.push_back(bytes);
        }
    }
    std::vector<Reaching> listeners;
    for (const SerialPort::RelayListenerLock& lock : port.RelayListeners()) {
        Reaching listener;
        listener.pid = lock.pid;
        if (!AddressOf(SocketIn(FolderFor(*device, lock.token)), listener.address)) continue;
        listener.fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener.fd >= 0) listeners.push_back(listener);
    }
    if (listeners.empty()) return;
    const auto giveUp = std::chrono::steady_clock::now() + FullQueueWait;
    ConnectAll(listeners, giveUp);
    for (Reaching& listener : listeners) {
        if (listener.fd < 0) continue;
        ucred peer{};
        socklen_t length = sizeof peer;
        // Only the process that published the number hears what the line said.
        if (listener.connected &&
            ::getsockopt(listener.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            peer.pid == listener.pid) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            pollfd room{listener.fd, POLLOUT, 0};
            if (::poll(&room, 1, static_cast<int>(std::max<long long>(0, left.count()))) > 0)
                ::send(listener.fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(listener.fd);
    }
}

ReportRelayListener::~ReportRelayListener() {
    Stop();
}

void ReportRelayListener::Stop() {
    if (link_ != nullptr) {
        const std::lock_guard<std::mutex> hold(link_->ownListeners.lock);
        std::erase(link_->ownListeners.listeners, this);
    }
    ownPrograms_.clear();
    for (const Sender& sender : senders_) ::close(sender.fd);
    senders_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!socket_.empty()) ::unlink(socket_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    if (link_ != nullptr) link_->port.WithdrawRelayToken(token_);
    link_ = nullptr;
    device_.reset();
    socket_.clear();
    folder_.clear();
}

namespace {

// What a listener killed outright left for this device: folders of our own
// whose number nobody publishes any more (not even this program), old enough
// that their listener is not still starting.
void RemoveLeftOver(const SerialPort& port, std::uint64_t device,
                    const std::vector<std::uint64_t>& ownTokens) {
    DIR* root = ::opendir(RelayFolderRoot);
    if (root == nullptr) return;
    const std::string prefix = FolderPrefix(device);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(root)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = name.substr(prefix.size());
        char* end = nullptr;
        const std::uint64_t token = std::strtoull(number.c_str(), &end, 16);
        if (number.empty() || *end != '\0') continue;
        const std::string folder = std::string(RelayFolderRoot) + "/" + name;
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid() || now - status.st_ctime < StaleAfterSeconds)
            continue;
        if (port.RelayTokenHeld(token) ||
            std::find(ownTokens.begin(), ownTokens.end(), token) != ownTokens.end())
            continue;
        ::unlink(SocketIn(folder).c_str());
        ::rmdir(folder.c_str());
    }
    ::closedir(root);
}

}  // namespace

bool ReportRelayListener::Listen(ControllerLink& link) {
    SerialPort& port = link.port;
    Stop();
    error_.clear();
    device_ = port.DeviceNumber();
    if (!device_) {
        error_ = "the port is not open";
        return false;
    }
    std::vector<std::uint64_t> ownTokens;
    {
        const std::lock_guard<std::mutex> hold(link.ownListeners.lock);
        for (const ReportRelayListener* listener : link.ownListeners.listeners)
            ownTokens.push_back(listener->token_);
    }
    RemoveLeftOver(port, *device_, ownTokens);
    // A folder of a fresh random name is ours alone: made by us, written by
    // nobody else; a name someone made before is passed over.
    for (int attempt = 0; attempt < NameTries && folder_.empty(); ++attempt) {
        const std::uint64_t token = RandomToken();
        const std::string folder = FolderFor(*device_, token);
        if (::mkdir(folder.c_str(), S_IRWXU) == 0) {
            folder_ = folder;
            token_ = token;
        } else if (errno != EEXIST) {
            error_ = Failed(("cannot make " + folder).c_str());
            device_.reset();
            return false;
        }
    }
    if (folder_.empty()) {
        error_ = "no free name for the relay's folder in " + std::string(RelayFolderRoot);
        device_.reset();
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
    link_ = &link;
    publishedAt_ = port.OpenCount();
    const std::lock_guard<std::mutex> hold(link.ownListeners.lock);
    link.ownListeners.listeners.push_back(this);
    return true;
}

std::vector<ReportBytes> ReportRelayListener::Take() {
    std::vector<ReportBytes> reports;
    if (fd_ < 0) return reports;
    // Closing the port let go of the number: the port opened again (the
    // controller back after a hang-up) carries it again.
    SerialPort& port = link_->port;
    if (port.IsOpen() && port.OpenCount() != publishedAt_) {
        // The same name may now lead to another device (an adapter plugged in
        // again): the folder is named after the device, so it is made anew.
        if (port.DeviceNumber() != device_) {
            if (!Listen(*link_)) return reports;
        } else if (port.PublishRelayToken(token_)) {
            publishedAt_ = port.OpenCount();
        }
    }
    {
        const std::lock_guard<std::mutex> hold(link_->ownListeners.lock);
        reports.assign(ownPrograms_.begin(), ownPrograms_.end());
        ownPrograms_.clear();
    }
    for (int client;
         (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        senders_.push_back({client, NowMs() + SenderWaitMs});
    const long long now = NowMs();
    for (auto it = senders_.begin(); it != senders_.end();) {
        ReportBytes report{};
        const ssize_t n = ::recv(it->fd, report.data(), report.size(), MSG_DONTWAIT);
        // Whoever may open the port may send: only a unit report is taken.
        if (n == static_cast<ssize_t>(report.size()) && IsUnitReport(report))
            reports.push_back(report);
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
