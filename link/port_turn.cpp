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

bool TakePortTurn(SerialPort& port, const std::function<void()>& waiting) {
    const Clock::time_point start = Clock::now();
    if (!LockBy(port, start + PortBusyWait, waiting)) return false;
    const Clock::time_point graceEnd = Clock::now() + UnaskedBytesGrace;
    while (port.PendingInput() > 0 && Clock::now() < graceEnd) {
        port.Unlock();
        // A monitor waiting for the lock takes it now, and holds it until the
        // report it is reading is whole; the bytes are gone when we have it back.
        do {
            waiting();
            std::this_thread::sleep_for(Pause);
        } while (port.PendingInput() > 0 && Clock::now() < graceEnd);
        if (!LockBy(port, start + PortBusyWait + UnaskedBytesGrace, waiting)) return false;
    }
    // Nobody took them: they would only be read as the start of the reply.
    if (port.PendingInput() > 0) port.DiscardInput();
    return true;
}
