// Building the byte-exact frame of each command kind.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "link/cp290_request.h"
#include "link/frame_layout.h"
#include "link/timer_table.h"

struct Frame {
    std::array<Byte, LongestFrame> bytes{};
    std::size_t length = 0;  // 0 for a kind the builder does not know
    std::span<const Byte> View() const { return {bytes.data(), length}; }
};

Frame BuildFrame(const Cp290Request& request, CommandKind kind);

// The timer frame that a set or cleared event becomes (kinds KindSetEvent and
// KindClearEvent); the same 28 bytes go on the line.
TimerFrame BuildTimerFrame(const Cp290Request& request, CommandKind kind);
