/*
 * Tests whether a TCP connection to a host can be made within one time limit; no data is sent, and
 * the result carries the address that answered, not an open connection. ProbeHost looks the host
 * up, then tries its addresses in order until one connects or a stop is signalled. The deadline is
 * set before the lookup, so time spent there is taken from the connection attempts.
 */
#include "mqtt/host_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mqtt/stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Try { Connected, Stopped, Failed };

// One address: connected, stopped, or failed with `error` by `until`.
Try Connect(const SocketAddress& address, int stopFd, Clock::time_point until, std::string& error) {
    const int fd =
        ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return error = std::strerror(errno), Try::Failed;
    // Every return after the socket is made goes through here, so it is closed exactly once. Code
    // 0 leaves error as it is, which keeps the timeout's own text.
    const auto end = [&](Try result, int code) {
        if (result == Try::Failed && code != 0) error = std::strerror(code);
        ::close(fd);
        return result;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0)
        return end(Try::Connected, 0);
    if (errno != EINPROGRESS) return end(Try::Failed, errno);
    // Measured before the wait, since afterwards nothing would be left to report; 2.6 s is shown
    // as 3 s.
    const auto given = std::chrono::round<std::chrono::seconds>(until - Clock::now());
    int waitError = 0;
    switch (WaitUnlessStopped(fd, POLLOUT, stopFd, until, waitError)) {
        case WaitEnd::Ready:
            break;
        case WaitEnd::Stopped:
            return end(Try::Stopped, 0);
        case WaitEnd::TimedOut:
            error = "no answer in " + std::to_string(given.count()) + " s";
            return end(Try::Failed, 0);
        case WaitEnd::Failed:
            return end(Try::Failed, waitError);
    }
    // A writable socket only shows that the attempt has ended; SO_ERROR tells whether it connected
    // (0) or why not.
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) < 0) code = errno;
    return end(code == 0 ? Try::Connected : Try::Failed, code);
}

}  // namespace

HostProbe ProbeHost(const std::string& host, int port, int stopFd,
                    std::chrono::milliseconds timeout) {
    HostProbe probe;
    const Clock::time_point deadline = Clock::now() + timeout;
    HostLookup lookup = LookUpHost(host, port, stopFd, deadline);
    if (lookup.end != HostLookup::End::Found) {
        probe.end = lookup.end == HostLookup::End::Stopped ? HostProbe::End::Stopped
                                                           : HostProbe::End::Failed;
        probe.error = "name lookup: " + lookup.error;
        return probe;
    }
    const std::size_t count = lookup.addresses.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SocketAddress& address = lookup.addresses[i];
        const Clock::time_point now = Clock::now();
        // Splits the time left evenly over the addresses not yet tried, so a silent one cannot use
        // it all. With 9 s and three addresses the first gets 3 s; if it fails at once, the second
        // gets 4.5 s. Past the deadline the share is zero, not negative.
        const auto share = deadline > now ? (deadline - now) / static_cast<long>(count - i)
                                          : Clock::duration::zero();
        std::string error;
        const Try result = Connect(address, stopFd, now + share, error);
        if (result == Try::Stopped) {
            probe.end = HostProbe::End::Stopped;
            return probe;
        }
        if (result == Try::Connected) {
            probe.end = HostProbe::End::Reached;
            probe.address = address;
            return probe;
        }
        // The error of the last address tried says why; with several, the
        // address it was at.
        probe.error = count == 1 ? error : NumericHost(address) + ": " + error;
    }
    return probe;
}
