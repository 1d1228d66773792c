// Expected table entries for the schedule's tests, written out by hand so that
// the tests do not take them from the code under test.
#pragma once

#include <array>

#include "link/timer_table.h"

// A set entry: sync run, command 3, the event's address, its bytes and checksum.
inline TimerFrame SetFrame(int n, const std::array<Byte, 8>& e) {
    TimerFrame frame{};
    frame.sync.fill(0xFF);
    frame.command = 3;
    frame.addressLow = static_cast<Byte>((n * 8) & 0xFF);
    frame.addressHigh = static_cast<Byte>(n / 32);
    frame.event = {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]};
    frame.checksum = Checksum(e);
    return frame;
}

// An event the controller reported empty: sync run, zeros, the number itself in byte 17.
inline TimerFrame EmptyFrame(int n) {
    TimerFrame frame{};
    frame.sync.fill(0xFF);
    frame.addressLow = static_cast<Byte>(n);
    return frame;
}

// Every byte the same, to see which entries a step replaced.
inline TimerFrame Filled(Byte value) {
    TimerFrameBytes bytes;
    bytes.fill(value);
    return FrameFromBytes(bytes);
}
