// A host that does not answer, on loopback: a listening socket with no room
// in its accept queue (backlog 0, filled by one connection never accepted).
// The kernel drops every further SYN, so a connect to it waits as one to a
// machine that is switched off does, for the system's TCP connect timeout.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "mqtt/loopback_listener_fixture.h"

namespace mqtttest {

class SilentHost {
  public:
    SilentHost() {
        if (listener_.Port() == 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(listener_.Port()));
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler_ >= 0 &&
            ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            port_ = listener_.Port();
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    ~SilentHost() {
        if (filler_ >= 0) ::close(filler_);
    }
    // 0 when the sockets could not be made.
    int Port() const { return port_; }

  private:
    LoopbackListener listener_{0};
    int filler_ = -1;
    int port_ = 0;
};

}  // namespace mqtttest
