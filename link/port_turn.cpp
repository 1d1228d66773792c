#include "link/port_turn.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Between tries for the lock, and between looks at the bytes left for a monitor.
constexpr std::chrono::milliseconds Pause{5};
// No byte for two byte times: what was coming has come.
constexpr std::chrono::milliseconds QuietGap{40};
// A report's twelve bytes take 200 ms on the line.
constexpr std::chrono::milliseconds QuietWait{300};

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

// A report still coming in when it is thrown away would leave its rest to be
// read as the start of the reply: the line is let fall quiet first, for as
// long as one report takes at most.
void DiscardOnceQuiet(SerialPort& port, const std::function<void()>& waiting) {
    if (port.PendingInput() == 0) return;
    const Clock::time_point end = Clock::now() + QuietWait;
    for (std::size_t pending = port.PendingInput(); pending > 0;) {
        const Clock::time_point quietEnd = Clock::now() + QuietGap;
        while (Clock::now() < quietEnd) {
            waiting();
            std::this_thread::sleep_for(Pause);
        }
        const std::size_t now = port.PendingInput();
        if (now == pending || Clock::now() >= end) break;
        pending = now;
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

bool TakePortTurn(SerialPort& port, std::chrono::milliseconds wait,
                  const std::function<void()>& waiting) {
    GiveWayToWaiting(port, waiting);
    const Clock::time_point start = Clock::now();
    if (!LockBy(port, start + wait, waiting)) return false;
    const Clock::time_point graceEnd = Clock::now() + UnaskedBytesGrace;
    while (port.PendingInput() > 0 && Clock::now() < graceEnd) {
        port.Unlock();
        // A monitor waiting for the lock takes it now, and holds it until the
        // report it is reading is whole; the bytes are gone when we have it back.
        do {
            waiting();
            std::this_thread::sleep_for(Pause);
        } while (port.PendingInput() > 0 && Clock::now() < graceEnd);
        // Waiting again, this time said aloud: a monitor on a line that never
        // falls quiet lets go to a program that waits.
        if (!LockBy(port, start + wait + UnaskedBytesGrace, waiting)) return false;
    }
    // Nobody took them: they would only be read as the start of the reply.
    DiscardOnceQuiet(port, waiting);
    return true;
}
