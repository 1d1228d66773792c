// Bytes waiting to go out to the computer, kept as one segment per reply so
// that an unsolicited report can cut in between the bytes of a reply, and so
// the hang-up fault knows when its reply has gone out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace cp290sim {

class OutputQueue {
  public:
    void append(std::vector<std::uint8_t> bytes, bool hangUpAfter = false,
                std::chrono::milliseconds pauseBefore = {});
    // Goes out before whatever is still unsent, even in the middle of a reply.
    void insertNext(std::vector<std::uint8_t> bytes);

    bool empty() const { return segments_.empty(); }
    std::size_t pendingBytes() const;

    // The unsent bytes of the first segment (may be empty).
    std::span<const std::uint8_t> next() const;

    // The pause the first segment asks for before its first byte, once: zero
    // after that, or when it asked for none.
    std::chrono::milliseconds takePause();

    // Records that `count` bytes of next() went out and drops finished
    // segments. Returns true if a segment marked hangUpAfter has finished.
    bool markSent(std::size_t count);

    void clear() { segments_.clear(); }

  private:
    struct Segment {
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
        bool hangUpAfter = false;
        std::chrono::milliseconds pauseBefore{};
    };
    std::deque<Segment> segments_;
};

}  // namespace cp290sim
