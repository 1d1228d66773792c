// The simulated unit's memory and its response to each command frame.
// Time is passed in, so the behaviour is deterministic under test.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "cp290_clock.h"
#include "cp290_frame_parser.h"
#include "cp290_replies.h"
#include "sim_state.h"

namespace cp290sim {

class Controller {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Response {
        Bytes reply;
        // Sent later, once the command has gone out over the powerline.
        std::optional<Bytes> report;
    };

    explicit Controller(TimePoint start);

    void setClockSet(bool set) { clockSet_ = set; }
    void setBaseHouse(std::uint8_t houseByte) { baseHouse_ = houseByte & 0xF0; }
    void setEvents(const EventSlots& slots) { events_ = slots; }

    Response handle(const Frame& frame, TimePoint now);

    // Someone pressed a key on the unit for a module of the base house: the
    // module reacts and the unit reports it to the computer without being asked.
    Bytes pressKey(int unit, std::uint8_t function);

    SimState snapshot(TimePoint now) const;

  private:
    std::uint8_t status() const { return clockSet_ ? 1 : 0; }
    Bytes sendDirect(std::uint8_t levelAndFunction, std::uint8_t houseByte, std::uint8_t units9to16,
                     std::uint8_t units1to8);

    bool clockSet_ = false;
    std::uint8_t baseHouse_;
    RunningClock clock_;
    std::map<ModuleAddress, ModuleState> modules_;
    EventSlots events_{};
};

}  // namespace cp290sim
