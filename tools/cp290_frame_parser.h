// Splits the byte stream from the computer into CP290 command frames.
// Pure: no I/O and no clocks, so it can be unit-tested and fuzzed directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cp290_codes.h"

namespace cp290sim {

struct Frame {
    Command command{};
    // Bytes after the command byte, without the trailing checksum (already verified).
    std::vector<std::uint8_t> body;
    // The bytes as received, sync run included (very long sync runs are shortened).
    std::vector<std::uint8_t> wire;
    bool operator==(const Frame&) const = default;
};

// Input that was not a valid frame: wrong checksum, unknown command, short
// sync run, values out of range or stray bytes between frames.
struct BadFrame {
    std::string reason;
    std::vector<std::uint8_t> wire;
    bool operator==(const BadFrame&) const = default;
};

using ParseEvent = std::variant<Frame, BadFrame>;

class FrameParser {
  public:
    static constexpr std::size_t kMinSync = 5;
    // Longer sync runs are accepted but only this many bytes are kept in `wire`.
    static constexpr std::size_t kMaxKeptSync = 32;
    // A run of stray bytes is reported in pieces of at most this size.
    static constexpr std::size_t kMaxStray = 64;

    std::vector<ParseEvent> feed(std::span<const std::uint8_t> bytes);

    // Call when the line has gone quiet: releases a base-house frame that was
    // waiting for its optional trailing 0x00 and reports pending stray bytes.
    // A 0x00 arriving later is still taken as that frame's trailer.
    std::vector<ParseEvent> flush();

    // Gives up on a frame that stopped arriving part-way and reports it as bad.
    std::vector<ParseEvent> abandonPartialFrame();

    // True while a frame has started (sync seen) but is not complete.
    bool midFrame() const { return state_ == State::Sync || state_ == State::Body; }

  private:
    enum class State { Idle, Sync, Body };

    void step(std::uint8_t byte, std::vector<ParseEvent>& out);
    void stepIdle(std::uint8_t byte, std::vector<ParseEvent>& out);
    void stepSync(std::uint8_t byte, std::vector<ParseEvent>& out);
    void completeFrame(std::vector<ParseEvent>& out);
    void reportBad(std::string reason, std::vector<ParseEvent>& out);
    void reportStray(std::vector<ParseEvent>& out);
    void releaseHeld(std::vector<ParseEvent>& out);

    State state_ = State::Idle;
    std::size_t syncCount_ = 0;
    Command command_{};
    std::size_t bodyLength_ = 0;
    std::vector<std::uint8_t> wire_;
    std::vector<std::uint8_t> body_;
    std::vector<std::uint8_t> stray_;
    // A base-house frame may be followed by a 0x00 that belongs to it; the
    // frame is held back until the next byte shows whether it does.
    std::optional<Frame> held_;
    bool trailerMayFollow_ = false;
};

}  // namespace cp290sim
