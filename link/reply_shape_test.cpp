// Which bytes count as the answer to a frame: a whole reply of the frame's
// kind, with the reports the controller sends of its own taken out of it.
#include "link/reply_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frames.h"
#include "link/reply_verdict.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes Header(Byte status = 0x01) {
    Bytes b(6, 0xFF);
    b.push_back(status);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A unit report: the header, house and function, units 9..16, units 1..8, base house, sum.
Bytes Report(Byte houseFunction, Byte units9to16, Byte units1to8, Byte baseHouse = 0x60) {
    const Bytes payload = {houseFunction, units9to16, units1to8, baseHouse};
    return Header() + payload + Bytes{Checksum(payload)};
}

// The clock reply: minute, hour, day bits, base house code and their sum.
Bytes ClockReply(Byte minute, Byte hour, Byte day = DayMonday) {
    return Report(minute, hour, day);
}

Frame DirectFrame(char house, int unit, Byte function) {
    Cp290Request r;
    r.commandByte = CommandDirect;
    r.houseLetter = {house, 0};
    r.unit = unit;
    r.function = function;
    return BuildFrame(r, KindDirect);
}

// The reply left once the strays are out, and how many went.
struct Taken {
    Bytes reply;
    int strays = 0;
};
Taken TakeStrays(CommandKind kind, const Frame& frame, Bytes reply) {
    Taken t;
    const std::size_t left = DropStrayReports(kind, frame.View(), reply, reply.size(),
                                              [&t](std::span<const Byte>) { ++t.strays; });
    reply.resize(left);
    t.reply = reply;
    return t;
}

TEST(ReplyShape, OnlyBytesThatStartWithTheSyncRunAreAReply) {
    const std::vector<Byte> reply = ClockReply(5, 7);
    EXPECT_TRUE(StartsLikeAReply(reply));
    EXPECT_TRUE(StartsLikeAReply(std::span<const Byte>(reply).first(3)));  // cut in the sync run
    EXPECT_TRUE(StartsLikeAReply({}));
    std::vector<Byte> noisy = reply;
    noisy[5] = 0xFE;
    EXPECT_FALSE(StartsLikeAReply(noisy));
    EXPECT_FALSE(StartsLikeAReply(std::vector<Byte>{0x12}));
}

TEST(ReplyShape, OnlyAWholeAcknowledgementStandingAloneIsWhole) {
    const Frame none;
    const struct {
        const char* what;
        Bytes reply;
        bool whole;
        ReplyVerdict verdict;
    } cases[] = {
        {"the acknowledgement", Header(), true, ReplyVerdict::Answered},
        {"status 0 before the clock is set", Header(0x00), true, ReplyVerdict::Answered},
        {"cut at 3 bytes", Bytes(3, 0xFF), false, ReplyVerdict::Incomplete},
        {"cut inside the sync run", Bytes(6, 0xFF), false, ReplyVerdict::Incomplete},
        {"seven 0xFF: a sync run, no status", Bytes(7, 0xFF), false, ReplyVerdict::Bad},
        {"noise", Bytes{0x12, 0x80, 0x33, 0x01, 0x00, 0x7E, 0x01}, false, ReplyVerdict::Bad},
        {"longer than an acknowledgement", Header() + Bytes{0, 0, 0}, false, ReplyVerdict::Bad},
        {"a report where the acknowledgement should be", Report(0x62, 0x00, 0x80), false,
         ReplyVerdict::Bad},
    };
    for (const auto& c : cases) {
        for (CommandKind kind : {KindSetClock, KindSendFrame, KindSetBaseHouse}) {
            EXPECT_EQ(ReplyIsWhole(kind, none.View(), c.reply), c.whole) << c.what;
            // A read that was whole ends Whole; any other ends by silence.
            const ExchangeResult result{c.reply, c.whole ? ReplyEnd::Whole : ReplyEnd::Silence};
            EXPECT_EQ(VerdictOf(kind, result), c.verdict) << c.what;
        }
    }
    EXPECT_EQ(VerdictOf(KindSetClock, ExchangeResult{{}, ReplyEnd::Silence}),
              ReplyVerdict::NoReply);
}

TEST(ReplyShape, AClockReplyOutOfRangeIsBad) {
    const Bytes time = ClockReply(5, 13);
    const Bytes cut(time.begin(), time.begin() + 9);
    const struct {
        const char* what;
        Bytes reply;
        ReplyVerdict verdict;
    } cases[] = {
        {"13:05", ClockReply(5, 13), ReplyVerdict::Answered},
        {"23:59", ClockReply(59, 23), ReplyVerdict::Answered},
        {"a day of no single bit is still a time", ClockReply(0, 0, 0x05), ReplyVerdict::Answered},
        {"minute 60", ClockReply(60, 0), ReplyVerdict::Bad},
        {"hour 24", ClockReply(0, 24), ReplyVerdict::Bad},
        // Never whole: a report cutting in starts with 0xFF; the read ends without it.
        {"0xFF after the status byte: 255:255", Header() + Bytes(5, 0xFF), ReplyVerdict::Bad},
        {"a report cutting in after the hour",
         Bytes(time.begin(), time.begin() + 9) + Bytes(3, 0xFF), ReplyVerdict::Bad},
        {"cut after the hour", cut, ReplyVerdict::Incomplete},
    };
    const Frame none;
    for (const auto& c : cases) {
        const bool whole = ReplyIsWhole(KindQueryClock, none.View(), c.reply);
        const ExchangeResult result{c.reply, whole ? ReplyEnd::Whole : ReplyEnd::Silence};
        EXPECT_EQ(VerdictOf(KindQueryClock, result), c.verdict) << c.what;
    }
}

TEST(ReplyShape, ReportsOfTheControllersOwnAreTakenOutOfTheReply) {
    const Frame none;
    const Frame onA1 = DirectFrame('A', 1, FunctionOn);
    const Bytes ownA1 = Report(0x62, 0x00, 0x80);
    const Bytes keyB4 = Report(0xE3, 0x00, 0x10);
    const Bytes keyA2 = Report(0x62, 0x00, 0x40);  // byte 7 is 98: no minute
    const Bytes clock = ClockReply(5, 13);
    // House M (code 0x00) On, unit 2: reads as 00:02 Sunday, so it is the clock.
    const Bytes keyM2 = Report(0x02, 0x00, 0x40);
    const Bytes garbled = ClockReply(77, 40);  // checksum holds, no time of day
    const Bytes sync3(3, 0xFF);
    const Bytes emptyEvents = Header() + Bytes(128, 0xFF) + Bytes{0x00};
    const struct {
        const char* what;
        CommandKind kind;
        const Frame& frame;
        Bytes reply;
        Bytes left;
        int strays;
    } cases[] = {
        {"before an acknowledgement", KindSendFrame, none, keyB4 + Header(), Header(), 1},
        {"inside the acknowledgement's sync run", KindSetClock, none,
         sync3 + keyB4 + sync3 + Bytes{1}, Header(), 1},
        {"after the acknowledgement", KindSetBaseHouse, none, Header() + keyA2, Header(), 1},
        {"before the clock reply", KindQueryClock, none, keyA2 + clock, clock, 1},
        {"between the minute and the hour", KindQueryClock, none,
         Bytes(clock.begin(), clock.begin() + 8) + keyB4 + Bytes(clock.begin() + 8, clock.end()),
         clock, 1},
        {"a report that reads as a time is the clock", KindQueryClock, none, keyM2, keyM2, 0},
        {"a clock out of range alone is held as the reply", KindQueryClock, none, garbled, garbled,
         0},
        {"a clock out of range, then a report", KindQueryClock, none, garbled + keyB4, garbled, 1},
        {"a report out of range before the clock, the clock cut by another", KindQueryClock, none,
         keyA2 + Bytes(clock.begin(), clock.begin() + 4) + keyB4 +
             Bytes(clock.begin() + 4, clock.end()),
         clock, 2},
        {"another unit's report before the own one", KindDirect, onA1, Header() + keyB4 + ownA1,
         Header() + ownA1, 1},
        {"a report before the acknowledgement", KindDirect, onA1, keyA2 + Header() + ownA1,
         Header() + ownA1, 1},
        {"an events reply is left as it came", KindQueryEvents, none, keyB4 + emptyEvents,
         keyB4 + emptyEvents, 0},
    };
    for (const auto& c : cases) {
        const Taken t = TakeStrays(c.kind, c.frame, c.reply);
        EXPECT_EQ(t.reply, c.left) << c.what;
        EXPECT_EQ(t.strays, c.strays) << c.what;
    }
    // What is left is the whole answer; the stray alone never is.
    EXPECT_TRUE(ReplyIsWhole(KindDirect, onA1.View(), Header() + ownA1));
    EXPECT_FALSE(ReplyIsWhole(KindDirect, onA1.View(), Header() + keyB4));
    EXPECT_FALSE(ReplyIsWhole(KindSendFrame, none.View(), keyB4));
}

// An events reply is read as it came or without the reports that cut into it,
// whichever its own checksum holds for: reports anywhere in it are taken out,
// and event bytes that happen to look like a report are not.
TEST(ReplyShape, AnEventsReplyIsReadAsItsChecksumHolds) {
    const Bytes keyA2 = Report(0x62, 0x00, 0x40);
    const Bytes keyB4 = Report(0xE3, 0x00, 0x10);
    const Bytes empties(128, 0xFF);
    const Bytes emptyEvents = Header() + empties + Bytes{0x00};
    // Six empty events, then an event whose bytes after its mode sum to its sixth:
    // the sync run, a status byte, four bytes and their sum, as a report has.
    const Bytes lookalike = {0x08, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x60, 0x02};
    const Bytes lookalikeEvents =
        Header() + Bytes(6, 0xFF) + lookalike + Bytes(121, 0xFF) + Bytes{Checksum(lookalike)};
    const Bytes one = {0x08, 0x7F, 7, 30, 0x00, 0x80, 0x60, 0x02};
    const Bytes badSum =
        Header() + one + Bytes(127, 0xFF) + Bytes{static_cast<Byte>(Checksum(one) + 1)};
    const auto at = [](const Bytes& b, std::size_t n) {
        return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    };
    const auto from = [](const Bytes& b, std::size_t n) {
        return Bytes(b.begin() + static_cast<std::ptrdiff_t>(n), b.end());
    };
    const struct {
        const char* what;
        Bytes reply;
        Bytes read;
        int reports;
        bool whole;
    } cases[] = {
        {"as it came", emptyEvents, emptyEvents, 0, true},
        {"a report before it", keyB4 + emptyEvents, emptyEvents, 1, true},
        {"a report inside the sync run", at(emptyEvents, 3) + keyB4 + from(emptyEvents, 3),
         emptyEvents, 1, true},
        {"a report among the events", at(emptyEvents, 40) + keyA2 + from(emptyEvents, 40),
         emptyEvents, 1, true},
        {"a report cut into by another",
         at(emptyEvents, 40) + at(keyA2, 9) + keyB4 + from(keyA2, 9) + from(emptyEvents, 40),
         emptyEvents, 2, true},
        {"a report after the checksum", emptyEvents + keyA2, emptyEvents, 1, true},
        {"event bytes that look like a report", lookalikeEvents, lookalikeEvents, 0, true},
        {"a report inside, the rest cut off", at(emptyEvents, 40) + keyA2 + at(empties, 20),
         at(emptyEvents, 40) + keyA2 + at(empties, 20), 0, false},
        {"the checksum does not hold", badSum, badSum, 0, false},
    };
    for (const auto& c : cases) {
        const EventsReading reading = ReadEventsReply(c.reply);
        EXPECT_EQ(reading.bytes, c.read) << c.what;
        EXPECT_EQ(reading.reports.size(), static_cast<std::size_t>(c.reports)) << c.what;
        EXPECT_EQ(reading.whole, c.whole) << c.what;
    }
}

}  // namespace
