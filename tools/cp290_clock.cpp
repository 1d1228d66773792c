#include "cp290_clock.h"

#include <bit>

namespace cp290sim {
namespace {

constexpr long long kMinutesPerDay = 24 * 60;

}  // namespace

void RunningClock::set(ClockReading reading, TimePoint at) {
    base_ = reading;
    baseTime_ = at;
}

ClockReading RunningClock::read(TimePoint now) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::minutes>(now - baseTime_).count();
    const long long total = base_.hour * 60LL + base_.minute + (elapsed > 0 ? elapsed : 0);
    ClockReading out;
    out.hour = static_cast<int>((total % kMinutesPerDay) / 60);
    out.minute = static_cast<int>(total % 60);
    out.day = base_.day;
    // Only a single day bit can roll over; anything else is kept as it was set.
    if (std::has_single_bit(base_.day) && base_.day <= 0x40) {
        const int dayIndex = std::countr_zero(base_.day);
        const auto days = static_cast<int>(total / kMinutesPerDay);
        out.day = static_cast<std::uint8_t>(1u << ((dayIndex + days) % 7));
    }
    return out;
}

}  // namespace cp290sim
