// Builds the byte sequences the controller sends back to the computer.
// Every reply opens with six 0xFF bytes and the status byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "cp290_clock.h"
#include "cp290_codes.h"
#include "sim_state.h"

namespace cp290sim {

using Bytes = std::vector<std::uint8_t>;
using EventSlots = std::array<std::optional<EventBytes>, kEventSlots>;

inline constexpr std::size_t kReplyHeaderLength = 7;
inline constexpr std::size_t kReportLength = 12;

Bytes acknowledgement(std::uint8_t status);

// What the unit reports after sending a command over the powerline (also when
// someone presses a key on the unit itself).
Bytes directReport(std::uint8_t status, std::uint8_t houseAndFunction, std::uint8_t units9to16,
                   std::uint8_t units1to8, std::uint8_t baseHouse);

Bytes clockReply(std::uint8_t status, const ClockReading& clock, std::uint8_t baseHouse);

// An empty slot is the single byte 0xFF, a set one its 8 bytes; the final
// checksum covers all of them.
Bytes eventsReply(std::uint8_t status, const EventSlots& slots);

}  // namespace cp290sim
