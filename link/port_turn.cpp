#include "link/port_turn.h"

#include <algorithm>
#include <array>
#include <thread>

#include "link/report_framer.h"
#include "link/report_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

// Between tries for the lock, and between looks at the bytes left for a listener.
constexpr std::chrono::milliseconds Pause{5};
// No byte for two byte times: what was coming has come.
constexpr std::chrono::milliseconds QuietGap{40};
// A report's twelve bytes take 200 ms on the line.
constexpr std::chrono::milliseconds QuietWait{300};
// The same while a report is half in, for a controller that sends at a quarter
// of the line's rate: its bytes come 67 ms apart, its report takes 800 ms.
constexpr std::chrono::milliseconds SlowQuietGap{150};
constexpr std::chrono::milliseconds SlowQuietWait{900};

// Tries for the lock until `deadline`, saying all along that we wait.
bool LockBy(SerialPort& port, Clock::time_point deadline, const std::function<void()>& waiting) {
    bool locked = false;
    for (;;) {
        port.AnnounceWaiting(true);
        locked = port.TryLock();
        if (locked || Clock::now() >= deadline) break;
        waiting();
        std::this_thread::sleep_for(Pause);
    }
    port.AnnounceWaiting(false);
    return locked;
}

// A report still coming in when it is read away would leave its rest to be
// read as the start of the reply: what came unasked is read, its whole reports
// passed on to the listeners, until the line has fallen quiet; for longer
// while a report is half in, as a controller slower than 600 baud sends its
// bytes further apart. A line that never falls quiet is not read for ever.
void DiscardOnceQuiet(ControllerLink& link, const std::function<void()>& waiting) {
    SerialPort& port = link.port;
    if (port.PendingInput() == 0) return;
    std::array<Byte, 256> buffer;
    ReportFramer framer;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte = start;
    for (;;) {
        const LineResult read = port.ReadSome(buffer, std::chrono::milliseconds{0});
        const Clock::time_point now = Clock::now();
        if (read.count > 0) {
            lastByte = now;
            for (const ReportBytes& report : framer.Feed(std::span(buffer.data(), read.count)))
                RelayReport(link, report, RelayReach::Everyone);
        }
        if (read.end == LineEnd::HangUp || read.end == LineEnd::Error) break;
        const bool midReport = framer.MidReport();
        if (now - lastByte >= (midReport ? SlowQuietGap : QuietGap)) break;
        if (now - start >= (midReport ? SlowQuietWait : QuietWait)) break;
        waiting();
        std::this_thread::sleep_for(Pause);
    }
    port.DiscardInput();
}

}  // namespace

void GiveWayToWaiting(SerialPort& port, const std::function<void()>& waiting) {
    const Clock::time_point end = Clock::now() + HandOverWait;
    while (port.OthersWaiting() && Clock::now() < end) {
        waiting();
        std::this_thread::sleep_for(Pause);
    }
}

bool TakePortTurn(ControllerLink& link, std::chrono::milliseconds wait,
                  const std::function<void()>& waiting) {
    SerialPort& port = link.port;
    GiveWayToWaiting(port, waiting);
    const Clock::time_point start = Clock::now();
    if (!LockBy(port, start + wait, waiting)) return false;
    const Clock::time_point graceEnd = Clock::now() + UnaskedBytesGrace;
    while (port.PendingInput() > 0 && Clock::now() < graceEnd) {
        port.Unlock();
        // A listener waiting for the lock takes it now, and holds it until the
        // report it is reading is whole; the bytes are gone when we have it back.
        do {
            waiting();
            std::this_thread::sleep_for(Pause);
        } while (port.PendingInput() > 0 && Clock::now() < graceEnd);
        // Waiting again, this time said aloud: a listener on a line that never
        // falls quiet lets go to a program that waits.
        if (!LockBy(port, start + wait + UnaskedBytesGrace, waiting)) return false;
    }
    // No listener took them: they would only be read as the start of the reply.
    DiscardOnceQuiet(link, waiting);
    return true;
}
