/*
 * Splits a byte stream into command frames and reports of bytes that fit none. Each byte moves a
 * small state machine from idle through a run of sync bytes into a body whose length depends on
 * the command; a full body is validated and then handed on. State lasts between feed calls, so a
 * frame may arrive in pieces. A base-house frame is held back for one byte, because a 0x00 may
 * trail it, so the caller needs flush to get it when no more bytes come.
 */
#include "cp290_frame_parser.h"

#include <cstdio>
#include <utility>

namespace cp290sim {
namespace {

std::string hexByte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", b);
    return text;
}

// Bytes that follow the command byte, checksum included.
std::optional<std::size_t> bodyLengthFor(std::uint8_t command) {
    switch (command) {
        case 0:
            return 1;  // house byte
        case 1:
            return 5;  // function, house, units 9-16, units 1-8, checksum
        case 2:
            return 4;  // minute, hour, day, checksum
        case 3:
            return 11;  // address low, high, 8 event bytes, checksum
        case 4:
        case 5:
            return 0;
        default:
            return std::nullopt;
    }
}

// An empty result means the checksum matched. For 0x02 0x60 0x80 0x80 the sum is 0x162, so 0x62 is
// expected.
std::optional<std::string> checkSum(std::span<const std::uint8_t> covered, std::uint8_t received) {
    const std::uint8_t expected = checksum(covered);
    if (expected == received) return std::nullopt;
    return "bad checksum " + hexByte(received) + " (expected " + hexByte(expected) + ")";
}

// Returns why a complete frame must be rejected, if it must.
std::optional<std::string> validate(Command command, std::span<const std::uint8_t> body) {
    switch (command) {
        case Command::Direct:
            return checkSum(body.first(4), body[4]);
        case Command::SetClock:
            if (auto bad = checkSum(body.first(3), body[3])) return bad;
            if (body[0] > 59) return "minute " + std::to_string(body[0]) + " out of range";
            if (body[1] > 23) return "hour " + std::to_string(body[1]) + " out of range";
            return std::nullopt;
        case Command::TimerEvent: {
            // The checksum covers only the eight event bytes. The address is tested separately: it
            // must be a multiple of 8 below 1024, so 1016 is the last, for slot 127.
            if (auto bad = checkSum(body.subspan(2, kEventBytes), body[10])) return bad;
            const unsigned address = body[0] | (unsigned{body[1]} << 8);
            if (address % kEventBytes != 0 || address / kEventBytes >= kEventSlots) {
                return "event address " + std::to_string(address) + " is not a slot";
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<ParseEvent> FrameParser::feed(std::span<const std::uint8_t> bytes) {
    std::vector<ParseEvent> out;
    for (std::uint8_t b : bytes) step(b, out);
    return out;
}

std::vector<ParseEvent> FrameParser::flush() {
    std::vector<ParseEvent> out;
    if (held_) {
        releaseHeld(out);
        // The frame has gone out, so a 0x00 that arrives next is dropped instead of becoming a
        // stray byte.
        trailerMayFollow_ = true;
    }
    reportStray(out);
    return out;
}

// Needed because flush leaves a half-received frame in place; this reports its bytes and returns
// to idle.
std::vector<ParseEvent> FrameParser::abandonPartialFrame() {
    std::vector<ParseEvent> out;
    if (midFrame()) reportBad("incomplete frame", out);
    return out;
}

void FrameParser::step(std::uint8_t byte, std::vector<ParseEvent>& out) {
    if (held_) {
        const bool isTrailer = byte == 0x00;
        if (isTrailer) held_->wire.push_back(byte);
        // The held frame goes out before the new byte is handled, which keeps events in stream
        // order; any byte but 0x00 is then processed as usual.
        releaseHeld(out);
        if (isTrailer) return;
    } else if (trailerMayFollow_) {
        trailerMayFollow_ = false;
        if (byte == 0x00) return;
    }
    switch (state_) {
        case State::Idle:
            stepIdle(byte, out);
            break;
        case State::Sync:
            stepSync(byte, out);
            break;
        case State::Body:
            wire_.push_back(byte);
            body_.push_back(byte);
            if (body_.size() == bodyLength_) completeFrame(out);
            break;
    }
}

void FrameParser::stepIdle(std::uint8_t byte, std::vector<ParseEvent>& out) {
    if (byte != kSync) {
        stray_.push_back(byte);
        if (stray_.size() >= kMaxStray) reportStray(out);
        return;
    }
    reportStray(out);
    state_ = State::Sync;
    syncCount_ = 1;
    wire_.assign(1, byte);
}

void FrameParser::stepSync(std::uint8_t byte, std::vector<ParseEvent>& out) {
    if (byte == kSync) {
        // wire_ stops growing at kMaxKeptSync, so syncCount_ is what tells the true length of the
        // run.
        ++syncCount_;
        if (wire_.size() < kMaxKeptSync) wire_.push_back(byte);
        return;
    }
    wire_.push_back(byte);
    if (syncCount_ < kMinSync) {
        reportBad("sync run of " + std::to_string(syncCount_) + " bytes is too short", out);
        return;
    }
    const auto length = bodyLengthFor(byte);
    if (!length) {
        reportBad("unknown command " + hexByte(byte), out);
        return;
    }
    command_ = static_cast<Command>(byte);
    bodyLength_ = *length;
    body_.clear();
    state_ = State::Body;
    // Requests have no body, so they complete here; the size test in step runs after a byte is
    // added and could never match zero.
    if (bodyLength_ == 0) completeFrame(out);
}

void FrameParser::completeFrame(std::vector<ParseEvent>& out) {
    if (auto reason = validate(command_, body_)) {
        reportBad(std::move(*reason), out);
        return;
    }
    state_ = State::Idle;
    Frame frame{command_, body_, std::move(wire_)};
    // A moved-from vector has unspecified contents, so it is cleared before reuse.
    wire_.clear();
    // Everything but the base-house command ends in a checksum byte.
    if (command_ != Command::SetBaseHouse && !frame.body.empty()) frame.body.pop_back();
    if (command_ == Command::SetBaseHouse) {
        held_ = std::move(frame);
    } else {
        out.emplace_back(std::move(frame));
    }
}

void FrameParser::reportBad(std::string reason, std::vector<ParseEvent>& out) {
    out.emplace_back(BadFrame{std::move(reason), std::move(wire_)});
    wire_.clear();
    state_ = State::Idle;
}

void FrameParser::reportStray(std::vector<ParseEvent>& out) {
    if (stray_.empty()) return;
    out.emplace_back(BadFrame{"stray bytes", std::move(stray_)});
    stray_.clear();
}

void FrameParser::releaseHeld(std::vector<ParseEvent>& out) {
    // A moved-from optional still counts as filled, so the reset is what stops the frame going out
    // twice. Both callers check held_ first.
    out.emplace_back(std::move(*held_));
    held_.reset();
}

}  // namespace cp290sim
