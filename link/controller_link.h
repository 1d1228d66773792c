// One program's link to the controller: the open port, the reply of the last
// exchange, how long a read waits, where reports go, the wait hook, the
// command on the line and this program's own report listeners. Each program's
// main makes one and hands it to every core procedure that talks to the
// controller or reports; the core keeps no link of its own.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "link/command_scope.h"
#include "link/encodings.h"
#include "link/link_reporter.h"
#include "link/link_wait.h"
#include "link/serial_port.h"

inline constexpr std::size_t ReplyBufferSize = 4096;
using ReplyBytes = std::array<Byte, ReplyBufferSize>;

// How long the line must stay silent to end a reply that is not whole. The
// program always uses one second; tests and tools may shorten it.
inline constexpr std::chrono::milliseconds DefaultReadTimeout{1000};

class ReportRelayListener;

// This program's listeners for the controller's reports (report_relay.h): a
// report its own exchanges find reaches them without a socket, as the port's
// locks show no process its own.
struct OwnRelayListeners {
    std::mutex lock;
    std::vector<ReportRelayListener*> listeners;
};

class ControllerLink {
  public:
    ControllerLink() = default;
    ControllerLink(const ControllerLink&) = delete;
    ControllerLink& operator=(const ControllerLink&) = delete;

    // The serial port every exchange of this link uses.
    SerialPort port;
    // The reply of the last exchange. Before each exchange its first 4095
    // bytes are set to spaces; `replyLength` says how many bytes came, so a
    // missing or short reply is never decoded as data.
    ReplyBytes replyBuffer{};
    std::size_t replyLength = 0;
    std::chrono::milliseconds readTimeout = DefaultReadTimeout;
    LinkReporter reporter;
    LinkWaitHook waitHook;
    CommandScopeState commandScope;
    OwnRelayListeners ownListeners;

    std::span<const Byte> Reply() const { return {replyBuffer.data(), replyLength}; }

    // As a program's start leaves it: no port open or named, a primed reply
    // buffer, the default read time-out, neither a reporter nor a wait hook,
    // and no command on the line.
    void Reset();
};

// Opens the port of that name (COM1 .. COM4 or a device path) as the link's
// port; the outcome, and the name for opening it again, are kept there.
void OpenPort(ControllerLink& link, std::string_view portName);
void ClosePort(ControllerLink& link);
