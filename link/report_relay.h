// Reports the controller sent of its own that an exchange found inside its
// reply go on to the program that monitors the port, so a monitor sees them
// although it could not read them from the line itself. The monitor is the
// process holding the port's monitor role (SerialPort::TakeMonitorRole); it
// listens on a local socket named after its process, and a report is handed
// only to a listener that is that very process.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "link/encodings.h"
#include "link/serial_port.h"

using RelayedReport = std::array<Byte, 12>;

// Hands one 12-byte report to the port's monitor, if one runs; never waits.
void RelayToMonitor(const SerialPort& port, std::span<const Byte> report);

class ReportRelayListener {
  public:
    ReportRelayListener() = default;
    ReportRelayListener(const ReportRelayListener&) = delete;
    ReportRelayListener& operator=(const ReportRelayListener&) = delete;
    ~ReportRelayListener();

    // Listens for this process; false when it cannot.
    bool Listen();
    // The reports handed over since the last call, from programs of this
    // user (or root) only; never waits.
    std::vector<RelayedReport> Take();

  private:
    int fd_ = -1;
};
