#include "mqtt/host_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>

namespace {

sockaddr_un AbstractAddress(const std::string& broker, const std::string& clientId,
                            socklen_t& length) {
    // An abstract name is at most 107 bytes: a long one is held by its hash.
    std::string name = "mivra-mqtt client " + broker + " " + clientId;
    sockaddr_un address{};
    if (name.size() > sizeof address.sun_path - 1)
        name = "mivra-mqtt client hash " + std::to_string(std::hash<std::string>{}(name));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// True when the process holding the name is of this user or root: only then
// is it taken for another bridge of ours.
bool HeldByUs(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ucred holder{};
    socklen_t size = sizeof holder;
    const bool known = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0;
    ::close(fd);
    return known && (holder.uid == ::geteuid() || holder.uid == 0);
}

}  // namespace

bool HoldClientIdOnThisHost(const std::string& broker, const std::string& clientId,
                            std::string& error) {
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(broker, clientId, length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return error = std::string("cannot make a socket: ") + std::strerror(errno), false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int why = errno;
        ::close(fd);
        if (why != EADDRINUSE)
            return error = std::string("cannot hold the client id: ") + std::strerror(why), false;
        if (HeldByUs(address, length))
            return error = "another mivra-mqtt on this machine uses the client id " + clientId +
                           " with the broker " + broker,
                   false;
        return true;  // taken by someone else's process: not a bridge of ours
    }
    // Listening lets a later bridge ask who holds the name. Kept open for the
    // rest of the process.
    ::listen(fd, 4);
    return true;
}
