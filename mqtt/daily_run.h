// The bridge's daily job (the sun update): due once a local day from its
// time, and when a run fails on the controller's side (no reply, the port
// busy or gone) tried again that day, first after `firstRetry`, each wait then
// twice the one before up to MaxRetryWait, until one succeeds or the day
// ends. A refused run (a schedule that cannot be read) is not tried again
// before the next day: the user fixes the file, and the button runs it.
// Kept apart from the clocks so every decision can be tried on any day.
#pragma once

#include <chrono>
#include <optional>

#include "mqtt/daily_time.h"

inline constexpr std::chrono::seconds MaxRetryWait{30 * 60};

class DailyRun {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Ended { Succeeded, Refused, Failed };

    DailyRun(int atMinute, std::chrono::seconds firstRetry)
        : atMinute_(atMinute), firstRetry_(firstRetry) {}

    // Whether a run should start now: `now` is the local date and time,
    // `at` the steady clock's time, which retries are counted on.
    bool Due(const LocalMoment& now, Clock::time_point at) const;
    // A run for `date` started (was queued): not due again until it ended.
    void Started(const LocalDate& date);
    void Finished(Ended how, Clock::time_point at);
    // When the failed run is tried again; nothing when no retry waits.
    std::optional<Clock::time_point> RetryAt() const { return retryAt_; }

  private:
    int atMinute_;
    std::chrono::seconds firstRetry_;
    std::optional<LocalDate> lastRun_;  // the day of the last run started
    bool running_ = false;
    std::optional<Clock::time_point> retryAt_;
    std::chrono::seconds wait_{0};  // before the next retry, after one more failure
};
