// The addresses of the broker's host, looked up without keeping the caller
// past a stop or a deadline. An address written as numbers needs no name
// server and is read at once; a name is looked up by a helper thread of its
// own, so a name server that does not answer keeps only that helper, which
// ends by itself once the system's lookup gives up.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

struct HostLookup {
    enum class End { Found, Stopped, Failed };
    End end = End::Failed;
    std::vector<SocketAddress> addresses;  // TCP, in the system's order of preference
    std::string error;                     // why, when Failed
};

// Waits until the addresses are found, `stopFd` is readable, or `deadline`.
HostLookup LookUpHost(const std::string& host, int port, int stopFd,
                      std::chrono::steady_clock::time_point deadline);

// The address as numbers ("192.168.1.10", "fe80::1%eth0"), which needs no
// name server to be read again.
std::string NumericHost(const SocketAddress& address);
