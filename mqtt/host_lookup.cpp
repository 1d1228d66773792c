/*
 * Finds a host's addresses in two stages. Numeric text is parsed at once on the caller's thread; a
 * name goes to a detached helper thread, while the caller waits for its answer, a stop or the
 * deadline, whichever comes first. The two threads meet only in a shared Pending: the helper
 * stores its answer under the mutex and signals an eventfd, and the caller takes the answer under
 * the same mutex.
 */
#include "mqtt/host_lookup.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "mqtt/stop_signal.h"

namespace {

// getaddrinfo's answer, copied out so that it outlives the call.
int Resolve(const std::string& host, int port, int flags, std::vector<SocketAddress>& addresses,
            std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        // With EAI_SYSTEM the real cause is in errno, and gai_strerror would give only a general
        // text.
        error = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        return rc;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    // The return value is still 0 here, so callers judge success by whether addresses is empty.
    if (addresses.empty()) error = "no address to connect to";
    return 0;
}

// What the caller and the helper share: whichever lets go last frees it, so
// a caller that gave up never leaves the helper writing into freed memory.
struct Pending {
    std::mutex mutex;
    std::vector<SocketAddress> addresses;
    std::string error;
    int doneFd = -1;  // readable once the helper has written its answer
    ~Pending() {
        if (doneFd >= 0) ::close(doneFd);
    }
};

}  // namespace

HostLookup LookUpHost(const std::string& host, int port, int stopFd,
                      std::chrono::steady_clock::time_point deadline) {
    HostLookup lookup;
    const int numeric = Resolve(host, port, AI_NUMERICHOST, lookup.addresses, lookup.error);
    if (numeric != EAI_NONAME) {
        lookup.end = lookup.addresses.empty() ? HostLookup::End::Failed : HostLookup::End::Found;
        return lookup;
    }
    // Drops the numeric attempt's message, which would otherwise be returned with a Stopped
    // result.
    lookup.error.clear();

    auto pending = std::make_shared<Pending>();
    pending->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pending->doneFd < 0) {
        lookup.error = std::string("cannot wait for the name lookup: ") + std::strerror(errno);
        return lookup;
    }
    try {
        // Captured by value: the thread may outlive this call, and with it the caller's strings.
        std::thread([pending, host, port] {
            // The lookup fills locals first, so the mutex is not held during a slow lookup.
            std::vector<SocketAddress> addresses;
            std::string error;
            Resolve(host, port, 0, addresses, error);
            const std::lock_guard lock(pending->mutex);
            pending->addresses = std::move(addresses);
            pending->error = std::move(error);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(pending->doneFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error& e) {
        lookup.error = std::string("cannot look the name up: ") + e.what();
        return lookup;
    }

    int waitError = 0;
    switch (WaitUnlessStopped(pending->doneFd, POLLIN, stopFd, deadline, waitError)) {
        case WaitEnd::Ready:
            break;
        case WaitEnd::Stopped:
            lookup.end = HostLookup::End::Stopped;
            return lookup;
        case WaitEnd::TimedOut:
            lookup.error = "the name lookup was not answered in time";
            return lookup;
        case WaitEnd::Failed:
            lookup.error =
                std::string("cannot wait for the name lookup: ") + std::strerror(waitError);
            return lookup;
    }
    // The helper signals while it still holds the mutex, so a caller that wakes early waits here
    // until the helper is done.
    const std::lock_guard lock(pending->mutex);
    lookup.addresses = std::move(pending->addresses);
    lookup.error = std::move(pending->error);
    lookup.end = lookup.addresses.empty() ? HostLookup::End::Failed : HostLookup::End::Found;
    return lookup;
}

// Gives an empty string when the address cannot be put into numbers.
std::string NumericHost(const SocketAddress& address) {
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address.storage), address.length, text,
                      sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}
