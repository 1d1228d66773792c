// Every report of the controller that any program reads (from the line while
// it listens, out of its own exchange's reply, or as the answer to a direct
// command it sent) goes on to every program listening for reports on the same
// port: `mivractl monitor`, however many run, and the MQTT bridge.
//
// Each listener listens on a local socket in a folder of its own, named by a
// random number that it publishes on the port (SerialPort::PublishRelayToken):
// only a program that has the port open can learn where it listens, nobody
// can take the name before it, and the folder lets in only the users the
// port's device lets in. A report is handed only to a listener that is the
// process holding the published number, and a burst of reports waits in the
// socket's queue until the listener takes it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/encodings.h"
#include "link/report_framer.h"
#include "link/serial_port.h"

// Where the listeners' folders are made: a place every program reaches, also
// a service whose /tmp is its own.
inline constexpr const char* RelayFolderRoot = "/dev/shm";

enum class RelayReach {
    // Every listener, this program's own as well: a report it found inside
    // the reply of its own exchange, which it has read nowhere else.
    Everyone,
    // The listeners of other programs: a report this program has in hand
    // already (it read it as a listener, or it is its own command's answer).
    OtherPrograms,
};

// Hands one 12-byte report to the port's listeners. It waits only when a
// listener's queue is full, and then briefly, for all of them at once: one
// stopped listener neither holds the others up for long nor costs them the
// report, and one killed outright costs nothing.
void RelayReport(ControllerLink& link, std::span<const Byte> report, RelayReach reach);

class ReportRelayListener {
  public:
    ReportRelayListener() = default;
    ReportRelayListener(const ReportRelayListener&) = delete;
    ReportRelayListener& operator=(const ReportRelayListener&) = delete;
    ~ReportRelayListener();

    // Listens for the link's port, as one of the link's own listeners; false,
    // with the reason in Error(), when it cannot.
    bool Listen(ControllerLink& link);
    bool Listening() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    // The reports handed over since the last call; never waits. A port that
    // was opened again since (after a hang-up) learns again where we listen.
    std::vector<ReportBytes> Take();

  private:
    friend void RelayReport(ControllerLink&, std::span<const Byte>, RelayReach);

    struct Sender {
        int fd;
        long long until;  // ms of the monotonic clock after which it is given up on
    };

    void Stop();

    int fd_ = -1;
    ControllerLink* link_ = nullptr;
    std::uint64_t publishedAt_ = 0;  // the port's OpenCount when the number was published
    std::uint64_t token_ = 0;
    std::optional<std::uint64_t> device_;
    std::string folder_;
    std::string socket_;
    std::string error_;
    std::vector<Sender> senders_;
    std::deque<ReportBytes> ownPrograms_;  // found by this program's own exchanges
};
