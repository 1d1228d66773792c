/*
 * Feeds hand-built byte streams to a FrameParser and checks which frames and bad frames come out,
 * in what order and with which wire bytes. Small builders put each input together from a sync run,
 * a command byte, a body and, where the command has one, a checksum. A table of named cases drives
 * one parameterised test and is walked again to check that no byte gets lost. The other tests look
 * at state kept between calls, such as input split across feeds, early flushes and abandoned
 * frames. A stream that may end in a base-house frame or stray bytes needs a flush() before its
 * events are compared.
 */
#include "cp290_frame_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cp290_test_frames.h"

namespace cp290sim {
namespace {

using namespace testframes;

// These constants must stay above kParseCases: both are built at start-up in order of definition,
// and the table copies them.
const Bytes kDirectBody = {0x02, 0x60, 0x80, 0x80};  // A1 on
const Bytes kClockBody = {0x2D, 0x0D, 0x04};         // 13:45 Wednesday
const Bytes kEventBytes = {0x01, 0x7F, 0x0C, 0x1E, 0x80, 0x00, 0x60, 0x02};
// Two 0xFF bytes inside the event check that the parser counts body bytes and does not take a sync
// value there for the start of a new frame.
const Bytes kEventFFBytes = {0x01, 0x7F, 0x0C, 0x1E, 0xFF, 0xFF, 0x60, 0x02};

// `sync` is adjustable so that cases can sit on either side of kMinSync: 5 is accepted, 4 is not.
// The body adds up to 0x162, so its checksum is 0x62; the bad-checksum case sends 0x63.
Bytes sampleDirect(std::size_t sync = 16) {
    return withSum(syncRun(sync) + Bytes{1}, kDirectBody);
}
Bytes sampleClock() {
    return withSum(syncRun(16) + Bytes{2}, kClockBody);
}
// The address goes into the part that withSum does not add up, since the checksum covers the 8
// event bytes alone. An address is the slot number times 8, low byte first: slot 37 is 296 =
// 0x0128, passed as 0x28, 0x01.
Bytes eventAtAddress(std::uint8_t lo, std::uint8_t hi, const Bytes& event = kEventBytes) {
    return withSum(syncRun(16) + Bytes{3, lo, hi}, event);
}
// These commands have neither body nor checksum, so the frame is complete at its command byte.
Bytes request(std::uint8_t command) {
    return syncRun(16) + Bytes{command};
}

// What a test expects from the parser: a frame (command and body) or a bad
// frame whose reason mentions some words.
struct Expected {
    bool isFrame;
    Command command;
    Bytes body;
    // Compared as a substring, so the parser's wording may change as long as this part stays in
    // it. Unused when isFrame is true, just as command and body are unused when it is false.
    std::string reasonPart;
};
Expected frame(Command c, Bytes body = {}) {
    return {true, c, std::move(body), {}};
}
Expected bad(std::string reasonPart) {
    return {false, {}, {}, std::move(reasonPart)};
}

// Without the flush, a base-house frame at the end of the input or a last run of stray bytes would
// not appear. A frame cut off at the end stays unreported, because abandonPartialFrame() is not
// called here.
std::vector<ParseEvent> parseAll(const Bytes& input) {
    FrameParser parser;
    auto events = parser.feed(input);
    for (auto& e : parser.flush()) events.push_back(std::move(e));
    return events;
}

// Drops bad frames, so a comparison of two results says nothing about how noise was reported.
std::vector<Frame> framesOf(const std::vector<ParseEvent>& events) {
    std::vector<Frame> frames;
    for (const auto& e : events) {
        if (const auto* f = std::get_if<Frame>(&e)) frames.push_back(*f);
    }
    return frames;
}

std::string describe(const ParseEvent& event) {
    if (const auto* f = std::get_if<Frame>(&event)) {
        return "frame " + std::to_string(static_cast<int>(f->command));
    }
    return "bad frame (" + std::get<BadFrame>(event).reason + ")";
}

struct ParseCase {
    const char* name;
    Bytes input;
    std::vector<Expected> expected;
};

// Many cases sit at a limit: address 0x03F8 is slot 127, the last one, while 0x0400 would be slot
// 128. In RetryAfterTruncatedFrame the cut frame still needs two body bytes and a checksum and
// takes three 0xFF from the retry; 0x02 + 0x60 + 0xFF + 0xFF gives 0x60, not 0xFF, so it fails.
// The 13 sync bytes left are more than the 5 required, so the retry is found.
const std::vector<ParseCase> kParseCases = {
    {"BaseHouseWithTrailingZero",
     syncRun(16) + Bytes{0, 0x60, 0x00},
     {frame(Command::SetBaseHouse, {0x60})}},
    {"BaseHouseWithoutTrailingZero",
     syncRun(16) + Bytes{0, 0x50},
     {frame(Command::SetBaseHouse, {0x50})}},
    {"BaseHouseThenFrameAtOnce",
     syncRun(16) + Bytes{0, 0x50} + request(4),
     {frame(Command::SetBaseHouse, {0x50}), frame(Command::RequestClock)}},
    {"OnlyOneTrailingZeroBelongsToBaseHouse",
     syncRun(16) + Bytes{0, 0x60, 0x00, 0x00},
     {frame(Command::SetBaseHouse, {0x60}), bad("stray")}},
    {"Direct", sampleDirect(), {frame(Command::Direct, kDirectBody)}},
    {"DirectWithFiveSyncBytes", sampleDirect(5), {frame(Command::Direct, kDirectBody)}},
    {"DirectWithFourSyncBytes", sampleDirect(4), {bad("too short"), bad("stray")}},
    {"SetClock", sampleClock(), {frame(Command::SetClock, kClockBody)}},
    {"TimerEventSlot37",
     eventAtAddress(0x28, 0x01),
     {frame(Command::TimerEvent, Bytes{0x28, 0x01} + kEventBytes)}},
    {"TimerEventWithFFInsideIsData",
     eventAtAddress(0xF8, 0x03, kEventFFBytes),
     {frame(Command::TimerEvent, Bytes{0xF8, 0x03} + kEventFFBytes)}},
    {"RequestClock", request(4), {frame(Command::RequestClock)}},
    {"RequestEvents", request(5), {frame(Command::RequestEvents)}},
    {"LongSyncRun", syncRun(1000) + Bytes{4}, {frame(Command::RequestClock)}},
    {"DirectBadChecksum", syncRun(16) + Bytes{1, 0x02, 0x60, 0x80, 0x80, 0x63}, {bad("checksum")}},
    {"ClockBadChecksum", syncRun(16) + Bytes{2, 0x2D, 0x0D, 0x04, 0x00}, {bad("checksum")}},
    {"EventChecksumExcludesAddress",
     withSum(syncRun(16) + Bytes{3}, Bytes{0x08, 0x00} + kEventBytes),
     {bad("checksum")}},
    {"ClockMinuteOutOfRange", withSum(syncRun(16) + Bytes{2}, {60, 10, 0x01}), {bad("minute")}},
    {"ClockHourOutOfRange", withSum(syncRun(16) + Bytes{2}, {0, 24, 0x01}), {bad("hour")}},
    {"EventAddressNotMultipleOfEight", eventAtAddress(0x09, 0x00), {bad("address")}},
    {"EventAddressPastLastSlot", eventAtAddress(0x00, 0x04), {bad("address")}},
    {"EventAddressOfLastSlot",
     eventAtAddress(0xF8, 0x03),
     {frame(Command::TimerEvent, Bytes{0xF8, 0x03} + kEventBytes)}},
    {"UnknownCommand", request(6), {bad("unknown command")}},
    {"UnknownCommandHigh",
     request(0x80) + request(4),
     {bad("unknown command"), frame(Command::RequestClock)}},
    {"StrayBytesBetweenFrames",
     request(4) + Bytes{0x01, 0x02, 0x03} + request(5),
     {frame(Command::RequestClock), bad("stray"), frame(Command::RequestEvents)}},
    {"GarbageOnly", Bytes{0x00, 0x13, 0x37}, {bad("stray")}},
    // A frame cut short swallows the start of the retry, which still gets through.
    {"RetryAfterTruncatedFrame",
     syncRun(16) + Bytes{1, 0x02, 0x60} + sampleDirect(),
     {bad("checksum"), frame(Command::Direct, kDirectBody)}},
};

// Keeps test names and failure messages readable.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FrameParserCases, ProducesExpectedEvents) {
    const ParseCase& c = GetParam();
    const auto events = parseAll(c.input);
    // Must be an ASSERT: the loop indexes c.expected by event number and would run past its end if
    // the parser produced more events than expected.
    ASSERT_EQ(events.size(), c.expected.size()) << (events.empty() ? "" : describe(events[0]));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Expected& want = c.expected[i];
        SCOPED_TRACE("event " + std::to_string(i) + ": " + describe(events[i]));
        if (want.isFrame) {
            const auto* got = std::get_if<Frame>(&events[i]);
            // Stops here on the wrong kind of event, since the next lines dereference the pointer.
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->command, want.command);
            EXPECT_EQ(got->body, want.body);
        } else {
            const auto* got = std::get_if<BadFrame>(&events[i]);
            ASSERT_NE(got, nullptr);
            EXPECT_NE(got->reason.find(want.reasonPart), std::string::npos) << got->reason;
        }
    }
}

// googletest builds the test name from this, so each name in the table must be unique and made of
// letters and digits only.
std::string caseName(const ::testing::TestParamInfo<ParseCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FrameParserCases, ::testing::ValuesIn(kParseCases), caseName);

// Every input byte should be accounted for in exactly one event, so the log
// shows all that was received.
TEST(FrameParser, EventsCoverEveryByteOfShortInput) {
    for (const ParseCase& c : kParseCases) {
        if (c.input.size() > 200) continue;  // long sync runs are shortened on purpose
        SCOPED_TRACE(c.name);
        Bytes seen;
        for (const auto& e : parseAll(c.input)) {
            // Both event types have a `wire` member, so one generic lambda serves them. The
            // explicit reference return type avoids copying it.
            const Bytes& wire = std::visit([](const auto& v) -> const Bytes& { return v.wire; }, e);
            seen = seen + wire;
        }
        // Joining the pieces in event order also checks that events come out in the order their
        // bytes arrived.
        EXPECT_EQ(seen, c.input);
    }
}

TEST(FrameParser, FrameSplitAtEveryPointParsesTheSame) {
    const std::vector<Bytes> inputs = {sampleDirect(), sampleClock(), eventAtAddress(0x28, 0x01),
                                       syncRun(16) + Bytes{0, 0x60, 0x00} + request(5),
                                       syncRun(16) + Bytes{0, 0x60} + request(4)};
    for (const Bytes& input : inputs) {
        const auto whole = framesOf(parseAll(input));
        ASSERT_FALSE(whole.empty());
        // Both pieces are non-empty at every split. For the base-house input with a trailer, split
        // 18 puts 0x60 at the end of the first piece and its 0x00 at the start of the second, so
        // the held frame has to survive between two feeds.
        for (std::size_t split = 1; split < input.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            FrameParser parser;
            auto events = parser.feed(std::span(input).first(split));
            for (auto& e : parser.feed(std::span(input).subspan(split))) events.push_back(e);
            for (auto& e : parser.flush()) events.push_back(e);
            EXPECT_EQ(framesOf(events), whole);
        }
    }
}

// The simulator flushes after every read; a trailing zero arriving in a later
// read must still be taken as part of the base-house frame, not as noise.
TEST(FrameParser, FlushAfterEveryByteKeepsFramesAndRaisesNoBadFrame) {
    const Bytes input = syncRun(16) + Bytes{0, 0x60, 0x00} + sampleDirect() + request(5);
    FrameParser parser;
    std::vector<ParseEvent> events;
    for (std::uint8_t b : input) {
        for (auto& e : parser.feed(std::span(&b, 1))) events.push_back(e);
        for (auto& e : parser.flush()) events.push_back(e);
    }
    // One event for each frame sent. A trailing zero taken as noise would add a bad frame and make
    // it four.
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events) EXPECT_TRUE(std::holds_alternative<Frame>(e)) << describe(e);
    EXPECT_EQ(std::get<Frame>(events[0]).body, Bytes{0x60});
    EXPECT_EQ(std::get<Frame>(events[1]).body, kDirectBody);
}

TEST(FrameParser, AbandonedPartialFrameIsReportedAndParsingGoesOn) {
    FrameParser parser;
    // A direct frame needs four body bytes and a checksum. With one body byte present, the parser
    // has to wait and report nothing.
    EXPECT_TRUE(parser.feed(syncRun(16) + Bytes{1, 0x02}).empty());
    EXPECT_TRUE(parser.midFrame());
    const auto abandoned = parser.abandonPartialFrame();
    ASSERT_EQ(abandoned.size(), 1u);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(std::get<BadFrame>(abandoned[0]).wire, (syncRun(16) + Bytes{1, 0x02}));
    EXPECT_FALSE(parser.midFrame());
    // No flush is needed: a clock request is released by feed() as soon as its command byte
    // arrives.
    EXPECT_EQ(framesOf(parser.feed(request(4))).size(), 1u);
}

TEST(FrameParser, LongRunsStayBounded) {
    const auto longSync = parseAll(syncRun(5000) + Bytes{4});
    ASSERT_EQ(longSync.size(), 1u);
    // At most 32 kept sync bytes plus the command byte, 33 in all, out of 5001 received.
    EXPECT_LE(std::get<Frame>(longSync[0]).wire.size(), FrameParser::kMaxKeptSync + 1);

    const Bytes garbage(1000, 0x42);
    std::size_t total = 0;
    for (const auto& e : parseAll(garbage)) {
        const auto& b = std::get<BadFrame>(e);
        EXPECT_LE(b.wire.size(), FrameParser::kMaxStray);
        total += b.wire.size();
    }
    // Stray bytes are split up but not dropped, unlike surplus sync bytes: 1000 bytes in pieces of
    // at most 64 take at least 16 events.
    EXPECT_EQ(total, garbage.size());
}

// Random line noise mixed with real frames, fed in random pieces: the parser
// must find the same frames however the input is cut up, and every frame it
// accepts must have the body length of its command.
TEST(FrameParser, RandomInputInRandomPiecesGivesSameFrames) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(290);
    const std::vector<Bytes> pieces = {sampleDirect(), sampleClock(), eventAtAddress(0x28, 0x01),
                                       request(4),     request(5),    syncRun(7)};
    for (int round = 0; round < 200; ++round) {
        Bytes input;
        for (int i = 0; i < 20; ++i) {
            if (random() % 3 == 0) {
                input = input + pieces[random() % pieces.size()];
            } else {
                // About half of the noise bytes are 0xFF, so that sync runs of varying length, and
                // frames begun by chance, turn up often.
                input.push_back(static_cast<std::uint8_t>(random() % 2 ? 0xFF : random()));
            }
        }
        const auto whole = framesOf(parseAll(input));
        FrameParser parser;
        std::vector<ParseEvent> events;
        for (std::size_t at = 0; at < input.size();) {
            // Between 1 and 9 bytes, limited to what is left; never 0, so the loop always
            // advances.
            const std::size_t n = std::min<std::size_t>(1 + random() % 9, input.size() - at);
            for (auto& e : parser.feed(std::span(input).subspan(at, n))) events.push_back(e);
            at += n;
        }
        for (auto& e : parser.flush()) events.push_back(e);
        ASSERT_EQ(framesOf(events), whole) << "round " << round;
        for (const Frame& f : whole) {
            // Indexed by command byte, so the order matters: a timer event, command 3, has 2
            // address bytes and 8 event bytes, 10 in all. A new command needs an entry here, or
            // the lookup runs off the end.
            const std::size_t expectedBody[] = {1, 4, 3, 10, 0, 0};
            EXPECT_EQ(f.body.size(), expectedBody[static_cast<int>(f.command)]);
        }
    }
}

}  // namespace
}  // namespace cp290sim
