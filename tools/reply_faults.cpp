/*
 * Decides whether the unit answers a frame and what damage its reply takes. At most one fault
 * shapes a reply: noise wins over extra bytes, and extra bytes win over a cut. SimLoop asks
 * answerNextFrame before the controller handles a frame, so an ignored frame changes no unit
 * state.
 */
#include "reply_faults.h"

#include <algorithm>
#include <cstddef>

namespace cp290sim {

ReplyFaults::ReplyFaults(const SimOptions& options, std::uint32_t seed)
    : silent_(options.silent),
      silentAfter_(options.silentAfter),
      cut_(options.cut),
      noise_(options.noise),
      longer_(options.longer),
      random_(seed) {}

bool ReplyFaults::answerNextFrame() {
    ++framesSeen_;
    if (silent_) return false;
    // With a limit of 2, frames 1 and 2 are answered and frame 3 is not; 0 silences the unit from
    // the start.
    return !silentAfter_ || framesSeen_ <= *silentAfter_;
}

ReplyFaults::Shaped ReplyFaults::shape(std::vector<std::uint8_t> reply) {
    if (noise_) {
        // No byte is 0xFF, so the noise can never be mistaken for the sync run of a reply.
        std::uniform_int_distribution<int> anyButSync(0x00, 0xFE);
        std::vector<std::uint8_t> noise(*noise_);
        for (auto& b : noise) b = static_cast<std::uint8_t>(anyButSync(random_));
        return {std::move(noise), "noise: reply of " + std::to_string(reply.size()) +
                                      " bytes replaced by " + std::to_string(*noise_) +
                                      " random bytes"};
    }
    if (longer_) {
        // A unit that answers differently: more bytes where the reply's own begin.
        constexpr std::size_t header = 7;
        // A reply shorter than the header gets the zeros at its end.
        const std::size_t at = std::min(header, reply.size());
        reply.insert(reply.begin() + static_cast<std::ptrdiff_t>(at), *longer_, std::uint8_t{0});
        return {std::move(reply),
                "longer: " + std::to_string(*longer_) + " bytes 0x00 after the status byte"};
    }
    // A cut at or beyond the reply's length leaves it whole and reports no fault.
    if (cut_ && *cut_ < reply.size()) {
        std::string fault = "cut: reply of " + std::to_string(reply.size()) +
                            " bytes stops after " + std::to_string(*cut_);
        reply.resize(*cut_);
        return {std::move(reply), std::move(fault)};
    }
    return {std::move(reply), {}};
}

}  // namespace cp290sim
