// Listening for the reports the controller sends of its own, beside other
// programs' exchanges: what `mivractl monitor` and the MQTT bridge both do,
// any number of them at once. Whichever listener reads a report from the line
// hands it to the others (report_relay.h), and takes in what the others and
// every program's exchanges found, so each listener hears every report.
// Bytes on the line are a report only while no exchange runs, so they are
// read with the port's lock held; a program waiting for the port goes first,
// though never for ever; and the lock is let go after a bound even when the
// line never stops sending (noise, a stuck unit, an endless run of 0xFF).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/report_framer.h"
#include "link/report_relay.h"
#include "link/serial_port.h"

// While another program waits for the port, the lock is held at most for one
// report's line time and a little more.
inline constexpr std::chrono::milliseconds ReportHoldLimit{400};
// With nobody waiting, a report that has begun is read to its end, also from a
// controller that sends at a quarter of the line's rate (800 ms a report):
// cut, its start would be lost to everyone.
inline constexpr std::chrono::milliseconds SlowReportHoldLimit{1000};

struct HeardReport {
    ReportBytes bytes{};
    std::chrono::system_clock::time_point when;
};

struct HeardReports {
    std::vector<HeardReport> reports;
    LineEnd end = LineEnd::Quiet;  // HangUp or Error when the port went away
};

class ReportListening {
  public:
    explicit ReportListening(ControllerLink& link) : link_(link) {}
    ReportListening(const ReportListening&) = delete;
    ReportListening& operator=(const ReportListening&) = delete;
    ~ReportListening();

    // Waits at most `wait` for bytes, and as long again for the lock when they
    // come; reads what comes while a report is coming in, at most
    // ReportHoldLimit while another program waits (SlowReportHoldLimit while
    // none does), then lets the lock go. `meanwhile` is called every few
    // milliseconds while it waits; when it returns false, this returns at once.
    HeardReports Listen(std::chrono::milliseconds wait, const std::function<bool()>& meanwhile);

    // Why the reports other programs read cannot reach us, once for each time
    // the port was opened; empty while they do.
    const std::string& RelayError() const { return relayError_; }

  private:
    using Clock = std::chrono::steady_clock;

    bool TakeLock(std::chrono::milliseconds wait, const std::function<bool()>& meanwhile,
                  HeardReports& heard);
    void TakeRelayed(HeardReports& heard);

    ControllerLink& link_;
    ReportRelayListener relay_;
    std::uint64_t relayTriedAt_ = 0;  // the port's OpenCount when listening was last tried
    std::string relayError_;
    ReportFramer framer_;
    // Since when bytes have waited for us while we let others go first.
    std::optional<Clock::time_point> deferringSince_;
};
