// Reads the timer events the program saves to disk, so the simulated unit can
// start with a known schedule. The file holds 128 records of 28 bytes, laid
// out like the timer-event frames the program sends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cp290_replies.h"

namespace cp290sim {

inline constexpr std::size_t kTimerRecordLength = 28;

// Record n fills slot n when it is a timer-event record with a non-zero mode;
// a short file fills only the slots it holds.
EventSlots eventsFromTimerFile(std::span<const std::uint8_t> bytes);

// Throws std::runtime_error if the file cannot be read.
EventSlots loadTimerFile(const std::string& path);

}  // namespace cp290sim
