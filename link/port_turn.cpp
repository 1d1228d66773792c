#include "link/port_turn.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Between tries for the lock, and between looks at the bytes left for a monitor.
constexpr std::chrono::milliseconds Pause{5};

// Tries for the lock until `deadline`.
bool LockBy(SerialPort& port, Clock::time_point deadline, const std::function<void()>& waiting) {
    for (;;) {
        if (port.TryLock()) return true;
        if (Clock::now() >= deadline) return false;
        waiting();
        std::this_thread::sleep_for(Pause);
    }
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
    port.AnnounceWaiting(true);
    const bool locked = LockBy(port, start + wait, waiting);
    port.AnnounceWaiting(false);
    if (!locked) return false;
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
        port.AnnounceWaiting(true);
        const bool again = LockBy(port, start + wait + UnaskedBytesGrace, waiting);
        port.AnnounceWaiting(false);
        if (!again) return false;
    }
    // Nobody took them: they would only be read as the start of the reply.
    if (port.PendingInput() > 0) port.DiscardInput();
    return true;
}
