/*
 * Keeps the simulated unit's state and turns command frames into reply bytes. handle checks the
 * body size, updates the state and builds the reply; a direct command also yields a report for the
 * caller to send later. Direct commands and key presses share sendDirect, so both change modules
 * and build reports the same way. The caller supplies the time, and clock requests and snapshots
 * work out the running clock from it.
 */
#include "cp290_controller.h"

#include <algorithm>

namespace cp290sim {
namespace {

// Body sizes the parser guarantees; checked again so a hand-made frame cannot
// make the controller read past its end.
std::size_t bodySizeOf(Command command) {
    switch (command) {
        case Command::SetBaseHouse:
            return 1;
        case Command::Direct:
            return 4;
        case Command::SetClock:
            return 3;
        case Command::TimerEvent:
            return 2 + kEventBytes;
        default:
            return 0;
    }
}

}  // namespace

Controller::Controller(TimePoint start)
    : baseHouse_(*houseByteForLetter('A')), clock_({0, 0, kMonday}, start) {}

Controller::Response Controller::handle(const Frame& frame, TimePoint now) {
    const Bytes& b = frame.body;
    // A mismatch returns an empty reply and no report, and changes nothing.
    if (b.size() != bodySizeOf(frame.command)) return {};
    switch (frame.command) {
        case Command::SetBaseHouse:
            setBaseHouse(b[0]);
            events_ = {};  // the unit forgets its timer events with a new base house
            return {acknowledgement(status()), std::nullopt};
        case Command::Direct:
            return {acknowledgement(status()), sendDirect(b[0], b[1], b[2], b[3])};
        case Command::SetClock:
            // The body holds minute before hour, while ClockReading takes hour first.
            clock_.set({b[1], b[0], b[2]}, now);
            // Set before status() is read, so this acknowledgement already carries 1.
            clockSet_ = true;
            return {acknowledgement(status()), std::nullopt};
        case Command::TimerEvent: {
            // Bytes 0x28, 0x01 give address 296, slot 37. The index relies on the address range
            // the parser enforces.
            const std::size_t slot = (b[0] | (std::size_t{b[1]} << 8)) / kEventBytes;
            EventBytes event;
            std::copy(b.begin() + 2, b.begin() + 2 + kEventBytes, event.begin());
            if (event[0] == 0) {
                events_[slot].reset();  // mode 0 clears the slot
            } else {
                events_[slot] = event;
            }
            return {acknowledgement(status()), std::nullopt};
        }
        case Command::RequestClock:
            return {clockReply(status(), clock_.read(now), baseHouse_), std::nullopt};
        case Command::RequestEvents:
            return {eventsReply(status(), events_), std::nullopt};
    }
    return {};
}

Bytes Controller::pressKey(int unit, std::uint8_t function) {
    const std::uint8_t bit = unitBit(unit);
    // Unit 9 sets 0x80 in the first units byte; unit 3 sets 0x20 in the second.
    return sendDirect(function, baseHouse_, unit > 8 ? bit : 0, unit <= 8 ? bit : 0);
}

Bytes Controller::sendDirect(std::uint8_t levelAndFunction, std::uint8_t houseByte,
                             std::uint8_t units9to16, std::uint8_t units1to8) {
    const std::uint8_t function = levelAndFunction & 0x0F;
    const int level = levelAndFunction >> 4;
    const char house = houseLetterForByte(houseByte);
    for (int unit = 1; unit <= 16; ++unit) {
        const std::uint8_t unitsByte = unit <= 8 ? units1to8 : units9to16;
        if ((unitsByte & unitBit(unit)) == 0) continue;
        // Indexing creates the module on first use, so even an off command leaves an entry in the
        // snapshot.
        ModuleState& module = modules_[{house, unit}];
        if (function == kFunctionOn) module.on = true;
        if (function == kFunctionOff) module.on = false;
        if (function == kFunctionDim) {
            module.on = true;
            module.level = level;
        }
    }
    // House 0x60 with function 2 gives 0x62; the dim level is not reported.
    const auto houseAndFunction = static_cast<std::uint8_t>((houseByte & 0xF0) | function);
    return directReport(status(), houseAndFunction, units9to16, units1to8, baseHouse_);
}

SimState Controller::snapshot(TimePoint now) const {
    SimState state;
    state.clockSet = clockSet_;
    state.baseHouse = houseLetterForByte(baseHouse_);
    state.clock = clock_.read(now);
    state.modules = modules_;
    for (std::size_t slot = 0; slot < events_.size(); ++slot) {
        // Only filled slots are copied, keyed by slot number.
        if (events_[slot]) state.events[static_cast<int>(slot)] = *events_[slot];
    }
    return state;
}

}  // namespace cp290sim
