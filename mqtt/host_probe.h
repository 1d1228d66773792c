// Whether the broker's host takes a TCP connection, asked without blocking:
// each address is tried with a connect that does not block, polled beside a
// stop signal, so a host that is off or drops every packet holds the caller
// only until the timeout, and a stop ends the wait at once. The connection
// is closed at once; the MQTT connection is made after it, to the address
// that answered.
#pragma once

#include <chrono>
#include <string>

#include "mqtt/host_lookup.h"

struct HostProbe {
    enum class End { Reached, Stopped, Failed };
    End end = End::Failed;
    SocketAddress address;  // the one that answered, when Reached
    std::string error;      // why none did, when Failed
};

// `host` by name or by number. Each address left gets an equal share of the
// time left, so a first address that never answers leaves time for the next.
HostProbe ProbeHost(const std::string& host, int port, int stopFd,
                    std::chrono::milliseconds timeout);
