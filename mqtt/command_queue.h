// The commands waiting for the controller, in the order they came. One line at
// 600 baud serves them one at a time, so a flood must not grow without end:
// the queue holds at most a fixed number, and a new command for a target that
// already waits (a unit, a house, the clock, the schedule) takes the place of
// the waiting one, so the newest state asked for a unit is the one sent.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "link/unit_address.h"

enum class CommandAction {
    On,
    Off,
    Dim,      // to `position`, 0 (dim) .. 10 (bright)
    HouseOn,  // every unit of `address.house`
    HouseOff,
    SetClock,      // to this computer's local time
    ScheduleText,  // `payload` is a schedule in mivractl's text form
    ScheduleFile,  // `payload` is a timer file's 128 records
    SunUpdate,     // today's sun times of the configured text schedule
};

struct BridgeCommand {
    std::string target;  // "A1", "house/A", "clock", "schedule", "sun": what it changes
    CommandAction action = CommandAction::On;
    UnitAddress address;
    int position = 10;
    std::string payload;
    // The brightness a Dim was asked for, shown back while the lamp stays at
    // the position it maps to; 0 when the command named none.
    int brightness = 0;
};

class CommandQueue {
  public:
    explicit CommandQueue(std::size_t capacity) : capacity_(capacity) {}

    enum class Added { Queued, Replaced, Full };
    // A command for a target that waits replaces it and goes to the back.
    Added Add(BridgeCommand command);
    std::optional<BridgeCommand> Take();
    std::size_t Size() const { return waiting_.size(); }

  private:
    std::size_t capacity_;
    std::deque<BridgeCommand> waiting_;
};
