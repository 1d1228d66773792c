// How the simulated unit writes bytes in its log, so that the tests that read
// the log can write what they saw the same way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cp290sim {

// "ff 00 1a" form of some bytes.
std::string hexBytes(std::span<const std::uint8_t> bytes);

}  // namespace cp290sim
