// The controller's time-of-day clock: set once, then it keeps running with
// real time, rolling minutes into hours and hours into the next weekday.
#pragma once

#include <chrono>
#include <cstdint>

namespace cp290sim {

struct ClockReading {
    int hour = 0;
    int minute = 0;
    std::uint8_t day = 0;  // one day bit, Monday 0x01 .. Sunday 0x40
    bool operator==(const ClockReading&) const = default;
};

class RunningClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    RunningClock(ClockReading start, TimePoint at) { set(start, at); }

    void set(ClockReading reading, TimePoint at);
    ClockReading read(TimePoint now) const;

  private:
    ClockReading base_;
    TimePoint baseTime_;
};

}  // namespace cp290sim
