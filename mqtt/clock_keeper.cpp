#include "mqtt/clock_keeper.h"

namespace {

constexpr std::chrono::minutes RetryWait{1};
constexpr std::chrono::minutes LostAgainWait{10};

}  // namespace

void ClockKeeper::Want(std::string why) {
    if (!enabled_) return;
    wanted_ = true;
    why_ = std::move(why);
}

void ClockKeeper::StatusSeen(std::optional<bool> clockSet, Clock::time_point at) {
    if (!clockSet) return;
    const bool wasLost = clockSet_ == false;
    clockSet_ = clockSet;
    if (*clockSet || wanted_) return;
    // Lost again right after a setting it took: not set again for a while.
    if (wasLost && lastSet_ && at - *lastSet_ < LostAgainWait) return;
    Want("the controller says its clock was lost");
}

void ClockKeeper::OffsetSeen(long seconds) {
    const std::optional<long> before = offset_;
    offset_ = seconds;
    if (before && *before != seconds) Want("the local time's offset from UTC changed");
}

bool ClockKeeper::Due(std::optional<bool> answers, Clock::time_point at) const {
    if (!enabled_ || !wanted_ || queued_) return false;
    if (!lastFailure_) return true;
    // After a setting that did not get through: once the controller answers.
    return answers == true && at - *lastFailure_ >= RetryWait;
}

void ClockKeeper::Queued() {
    queued_ = true;
}

void ClockKeeper::Finished(bool answered, Clock::time_point at) {
    queued_ = false;
    if (!answered) {
        lastFailure_ = at;
        return;
    }
    wanted_ = false;
    lastSet_ = at;
    lastFailure_.reset();
}
