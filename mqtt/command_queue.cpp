/*
 * Keeps at most one waiting command per target: Add looks for the target before it checks the
 * capacity, so a full queue still takes newer commands for targets already waiting.
 */
#include "mqtt/command_queue.h"

#include <algorithm>

CommandQueue::Added CommandQueue::Add(BridgeCommand command) {
    const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const BridgeCommand& c) {
        return c.target == command.target;
    });
    if (same != waiting_.end()) {
        // Erased before the push, since push_back invalidates a deque's iterators.
        waiting_.erase(same);
        waiting_.push_back(std::move(command));
        return Added::Replaced;
    }
    if (waiting_.size() >= capacity_) return Added::Full;
    waiting_.push_back(std::move(command));
    return Added::Queued;
}

std::optional<BridgeCommand> CommandQueue::Take() {
    if (waiting_.empty()) return std::nullopt;
    BridgeCommand next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}
