#include "mqtt/host_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>

bool HoldClientIdOnThisHost(const std::string& clientId, std::string& error) {
    // An abstract name is at most 107 bytes: a long id is held by its hash.
    std::string name = "mivra-mqtt client " + clientId;
    sockaddr_un address{};
    if (name.size() > sizeof address.sun_path - 1)
        name = "mivra-mqtt client hash " + std::to_string(std::hash<std::string>{}(clientId));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return error = std::string("cannot make a socket: ") + std::strerror(errno), false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EADDRINUSE)
            return error = "another mivra-mqtt on this machine uses the client id " + clientId,
                   false;
        return error = std::string("cannot hold the client id: ") + std::strerror(why), false;
    }
    // Kept open for the rest of the process.
    return true;
}
