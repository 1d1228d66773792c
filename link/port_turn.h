// Taking the port for one exchange when other programs may use it as well:
// the window program, mivractl, and the listeners (mivractl monitor, the MQTT
// bridge) reading the reports the controller sends of its own.
#pragma once

#include <chrono>
#include <functional>

#include "link/controller_link.h"
#include "link/serial_port.h"

// How long an exchange waits for another program's exchange to end.
inline constexpr std::chrono::milliseconds PortBusyWait{5000};
// How long bytes that came unasked are left for a listener to read before the
// exchange takes them away; a listener beside us reads within milliseconds.
inline constexpr std::chrono::milliseconds UnaskedBytesGrace{300};
// How long a program that has just had the port waits for one already waiting
// to take it.
inline constexpr std::chrono::milliseconds HandOverWait{1000};

// Takes the link's port's lock, waiting at most `wait`. A program already waiting for
// the port goes first (a long transfer lets others in between its exchanges),
// and this one says it waits while it does. Bytes already waiting when the
// lock is taken came unasked: most likely a report the controller sent of its
// own. The lock is then let go again, for up to UnaskedBytesGrace, so that a
// listener can take them; what is still left after that is taken away once
// the line has fallen quiet, and the whole reports in it are relayed to the
// listeners (report_relay.h).
// `waiting` is called every few milliseconds while this waits. False when the
// port stayed busy: the lock is not held.
bool TakePortTurn(ControllerLink& link, std::chrono::milliseconds wait,
                  const std::function<void()>& waiting);

// Waits (at most HandOverWait) while another program says it waits for the
// port, so that it takes the lock before us.
void GiveWayToWaiting(SerialPort& port, const std::function<void()>& waiting);
