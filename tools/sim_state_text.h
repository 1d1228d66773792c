// Text form of SimState, one fact per line:
//   clock-set 0|1
//   base-house A
//   clock HH:MM DD          (DD: day bits in hex)
//   module A1 on|off level N
//   event N 0123456789abcdef
#pragma once

#include <string>
#include <string_view>

#include "sim_state.h"

namespace cp290sim {

std::string formatState(const SimState& state);

// Throws std::runtime_error naming the offending line if the text is malformed.
SimState parseState(std::string_view text);

}  // namespace cp290sim
