/*
 * Keeps outgoing replies as segments in a deque, where the front one counts how much of it has
 * gone out. A sender asks takePause(), writes from next() and reports the amount to markSent().
 * The span from next() points into the front segment, so changing the queue can invalidate it.
 */
#include "output_queue.h"

#include <algorithm>
#include <utility>

namespace cp290sim {

void OutputQueue::append(std::vector<std::uint8_t> bytes, bool hangUpAfter,
                         std::chrono::milliseconds pauseBefore) {
    segments_.push_back({std::move(bytes), 0, hangUpAfter, pauseBefore});
}

std::chrono::milliseconds OutputQueue::takePause() {
    // A reply already under way is not paused again.
    if (segments_.empty() || segments_.front().sent > 0) return {};
    return std::exchange(segments_.front().pauseBefore, std::chrono::milliseconds{});
}

void OutputQueue::insertNext(std::vector<std::uint8_t> bytes) {
    if (!segments_.empty()) {
        // Forget the part already sent, so the rest follows the inserted bytes.
        Segment& front = segments_.front();
        front.bytes.erase(front.bytes.begin(),
                          front.bytes.begin() + static_cast<std::ptrdiff_t>(front.sent));
        front.sent = 0;
    }
    segments_.push_front({std::move(bytes), 0, false, {}});
}

std::size_t OutputQueue::pendingBytes() const {
    std::size_t total = 0;
    for (const Segment& s : segments_) total += s.bytes.size() - s.sent;
    return total;
}

std::span<const std::uint8_t> OutputQueue::next() const {
    if (segments_.empty()) return {};
    const Segment& front = segments_.front();
    return std::span(front.bytes).subspan(front.sent);
}

bool OutputQueue::markSent(std::size_t count) {
    bool hangUp = false;
    if (!segments_.empty()) {
        Segment& front = segments_.front();
        // Counts against the front segment alone; a surplus does not carry over to the next.
        front.sent = std::min(front.bytes.size(), front.sent + count);
    }
    // Empty segments are finished at once, so they are dropped here too.
    while (!segments_.empty() && segments_.front().sent == segments_.front().bytes.size()) {
        hangUp = hangUp || segments_.front().hangUpAfter;
        segments_.pop_front();
    }
    return hangUp;
}

}  // namespace cp290sim
