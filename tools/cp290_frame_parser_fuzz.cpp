// Fuzz target: any byte stream from the computer into the simulated
// controller's frame parser. Fed in one piece or in pieces it reports the same,
// every frame it accepts is well formed, and every byte is accounted for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "cp290_frame_parser.h"
#include "fuzz/fuzz_require.h"

using cp290sim::BadFrame;
using cp290sim::Command;
using cp290sim::Frame;
using cp290sim::FrameParser;
using cp290sim::ParseEvent;

namespace {

void Append(std::vector<ParseEvent>& all, std::vector<ParseEvent> more) {
    all.insert(all.end(), more.begin(), more.end());
}

std::vector<ParseEvent> ParseAll(std::span<const std::uint8_t> bytes, std::size_t piece) {
    FrameParser parser;
    std::vector<ParseEvent> events;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        Append(events, parser.feed(bytes.subspan(at, std::min(piece, bytes.size() - at))));
    Append(events, parser.abandonPartialFrame());
    Append(events, parser.flush());
    Require(!parser.midFrame());
    return events;
}

std::size_t BodyLength(Command command) {
    switch (command) {
        case Command::SetBaseHouse:
            return 1;
        case Command::Direct:
            return 4;
        case Command::SetClock:
            return 3;
        case Command::TimerEvent:
            return 10;
        case Command::RequestClock:
        case Command::RequestEvents:
            return 0;
    }
    return 99;
}

// True when a run of sync bytes is longer than the parser keeps.
bool HasLongSyncRun(std::span<const std::uint8_t> bytes) {
    std::size_t run = 0;
    for (std::uint8_t b : bytes) {
        run = b == cp290sim::kSync ? run + 1 : 0;
        if (run > FrameParser::kMaxKeptSync) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size; the rest is the stream.
    const std::size_t piece = std::size_t{data[0]} % 16 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    const std::vector<ParseEvent> whole = ParseAll(stream, stream.size() + 1);
    Require(ParseAll(stream, piece) == whole);

    std::size_t accounted = 0;
    for (const ParseEvent& event : whole) {
        if (const Frame* frame = std::get_if<Frame>(&event)) {
            Require(frame->body.size() == BodyLength(frame->command));
            Require(frame->wire.size() >= FrameParser::kMinSync + 1 + frame->body.size());
            accounted += frame->wire.size();
        } else {
            const BadFrame& bad = std::get<BadFrame>(event);
            Require(!bad.reason.empty() && !bad.wire.empty());
            Require(bad.wire.size() <=
                    std::max(FrameParser::kMaxStray, FrameParser::kMaxKeptSync + 12));
            accounted += bad.wire.size();
        }
    }
    Require(accounted <= stream.size());
    if (!HasLongSyncRun(stream)) Require(accounted == stream.size());
    return 0;
}
