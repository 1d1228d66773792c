// When the bridge sets the controller's clock from this computer's: at start,
// when a reply's status byte says the controller lost its clock (its power
// failed), and when this computer's offset from UTC changed (summer time began
// or ended), each only while the configuration allows it. A setting that did
// not get through is tried again once the controller answers, at most once a
// minute; a controller that still says its clock is lost right after it was
// set is not set again for ten minutes, so a faulty status byte cannot keep
// the line busy. Kept apart from the clocks so every decision can be tried.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class ClockKeeper {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ClockKeeper(bool enabled) : enabled_(enabled), wanted_(enabled) {
        if (enabled) why_ = "the bridge started";
    }

    // The status byte of an answered reply (ClockSetInReply), when it had one.
    void StatusSeen(std::optional<bool> clockSet, Clock::time_point at);
    // This computer's offset from UTC in seconds, looked at now and then.
    void OffsetSeen(long seconds);
    // Whether a setting should be queued now; `answers` whether the
    // controller answered its last exchange (nothing before the first).
    bool Due(std::optional<bool> answers, Clock::time_point at) const;
    void Queued();
    void Finished(bool answered, Clock::time_point at);

    // What the status byte last said; nothing before the first.
    std::optional<bool> ClockSet() const { return clockSet_; }
    // Why the next setting is wanted, for the log.
    const std::string& Why() const { return why_; }

  private:
    void Want(std::string why);

    bool enabled_;
    bool wanted_;
    bool queued_ = false;
    std::string why_;
    std::optional<bool> clockSet_;
    std::optional<long> offset_;
    std::optional<Clock::time_point> lastFailure_;  // of the last setting, when it failed
    std::optional<Clock::time_point> lastSet_;
};
