// The faults a misbehaving unit can show in its answers: falling silent,
// replies cut short, replies longer than the unit's own, replies replaced by
// line noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim_options.h"

namespace cp290sim {

class ReplyFaults {
  public:
    ReplyFaults(const SimOptions& options, std::uint32_t seed);

    // Called once per valid frame received; false if the unit ignores it.
    bool answerNextFrame();

    struct Shaped {
        std::vector<std::uint8_t> bytes;
        std::string fault;  // what was done to the reply, empty if nothing
    };
    Shaped shape(std::vector<std::uint8_t> reply);

  private:
    bool silent_;
    std::optional<std::size_t> silentAfter_;
    std::optional<std::size_t> cut_;
    std::optional<std::size_t> noise_;
    std::optional<std::size_t> longer_;
    std::size_t framesSeen_ = 0;
    std::mt19937 random_;
};

}  // namespace cp290sim
