// Reports the controller sent of its own that an exchange found inside its
// reply go on to the program that monitors the port, so a monitor sees them
// although it could not read them from the line itself.
//
// The monitor (the process holding the port's monitor role,
// SerialPort::TakeMonitorRole) listens on a local socket in a folder of its
// own, named by a random number that it publishes on the port
// (SerialPort::PublishRelayToken): only a program that has the port open can
// learn where it listens, nobody can take the name before it, and the folder
// lets in only the users the port's device lets in. A report is handed only
// to a listener that is the monitor itself, and a burst of reports waits in
// the socket's queue until the monitor takes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/encodings.h"
#include "link/report_framer.h"
#include "link/serial_port.h"

// Where the monitors' folders are made: a place every program reaches, also
// a service whose /tmp is its own.
inline constexpr const char* RelayFolderRoot = "/dev/shm";

// Hands one 12-byte report to the port's monitor, if one runs. It waits only
// when the monitor's queue is full, and then briefly.
void RelayToMonitor(const SerialPort& port, std::span<const Byte> report);

class ReportRelayListener {
  public:
    ReportRelayListener() = default;
    ReportRelayListener(const ReportRelayListener&) = delete;
    ReportRelayListener& operator=(const ReportRelayListener&) = delete;
    ~ReportRelayListener();

    // Listens for the port, whose monitor role this process holds; false, with
    // the reason in Error(), when it cannot.
    bool Listen(SerialPort& port);
    const std::string& Error() const { return error_; }
    // The reports handed over since the last call; never waits.
    std::vector<ReportBytes> Take();

  private:
    struct Sender {
        int fd;
        long long until;  // ms of the monotonic clock after which it is given up on
    };

    void Stop();

    int fd_ = -1;
    SerialPort* port_ = nullptr;
    std::uint64_t token_ = 0;
    std::string folder_;
    std::string socket_;
    std::string error_;
    std::vector<Sender> senders_;
};
