#include "reply_faults.h"

namespace cp290sim {

ReplyFaults::ReplyFaults(const SimOptions& options, std::uint32_t seed)
    : silent_(options.silent),
      silentAfter_(options.silentAfter),
      cut_(options.cut),
      noise_(options.noise),
      random_(seed) {}

bool ReplyFaults::answerNextFrame() {
    ++framesSeen_;
    if (silent_) return false;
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
    if (cut_ && *cut_ < reply.size()) {
        std::string fault = "cut: reply of " + std::to_string(reply.size()) +
                            " bytes stops after " + std::to_string(*cut_);
        reply.resize(*cut_);
        return {std::move(reply), std::move(fault)};
    }
    return {std::move(reply), {}};
}

}  // namespace cp290sim
