/*
 * These tests build controller replies byte by byte and compare the decoded texts with literal
 * strings. The helpers stack: a shared preamble comes first, then either the clock bytes or a run
 * of events is appended to it. Cut replies are made by viewing a prefix of a full buffer, so the
 * decoders must stop at the span's end even though more bytes lie behind it. The events report is
 * also checked against DecodeEventsReply, so that both agree on which replies are whole. The last
 * test reads the status byte alone.
 */
#include "link/reply_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/encodings.h"
#include "link/events_reply.h"

namespace {

// The preamble every reply starts with: 6 x 0xFF and the status byte.
std::vector<Byte> Preamble() {
    // The status value 1 is what lets a reply built by ClockReply also serve as a "clock is set"
    // case in the status byte test.
    return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
}

// Gives 12 bytes: the preamble fills 0 to 6, minute is at 7, hour at 8, day at 9 and house at 10.
// The closing 0x00 is not a computed sum, which works here because the text functions check only
// the length.
std::vector<Byte> ClockReply(Byte minute, Byte hour, Byte day, Byte house) {
    std::vector<Byte> reply = Preamble();
    reply.insert(reply.end(), {minute, hour, day, house, 0x00});
    return reply;
}

TEST(ReplyDecoding, ClockReplyIsDecodedOnlyWhenItReachedTheHouseByte) {
    // Only the first `keep` bytes are handed over; a null text means that nothing must be decoded.
    struct Case {
        std::vector<Byte> reply;
        std::size_t keep;
        const char* time;
        const char* house;
    };
    // The boundary is ClockReplyEnd, 11 bytes: 12 and 11 give both texts, while 10 stops just
    // before the house byte and gives neither. The time text ends in two newlines because the day
    // text brings its own and the format adds another. Day 0x03 has two bits set, so it names no
    // single day.
    const std::vector<Case> cases = {
        {ClockReply(5, 7, DayMonday, HouseCode('A')), 12,
         "CP290 Control Unit time is 07:05 Monday\n\n", "CP290 Base Housecode = A\n"},
        {ClockReply(59, 23, DaySunday, 0xFF), 11, "CP290 Control Unit time is 23:59 Sunday\n\n",
         "CP290 Base Housecode = @\n"},
        {ClockReply(0, 0, 0x03, 0x01), 11, "CP290 Control Unit time is 00:00 Bad day\n\n",
         "CP290 Base Housecode = ?\n"},
        {ClockReply(5, 7, DayMonday, HouseCode('A')), 10, nullptr, nullptr},
        {ClockReply(5, 7, DayMonday, HouseCode('A')), 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::span<const Byte> reply(c.reply.data(), c.keep);
        const std::optional<std::string> time = ClockTimeText(reply);
        const std::optional<std::string> house = BaseHouseText(reply);
        // Asserting presence first stops the test on a mismatch, so the guarded comparisons below
        // never build a string from a null expected text.
        ASSERT_EQ(time.has_value(), c.time != nullptr) << c.keep;
        ASSERT_EQ(house.has_value(), c.house != nullptr) << c.keep;
        if (time) {
            EXPECT_EQ(*time, c.time);
        }
        if (house) {
            EXPECT_EQ(*house, c.house);
        }
    }
}

// An events reply: 0xFF for an empty event, else its 8 bytes.
std::vector<Byte> EventsReply(const std::vector<std::vector<Byte>>& events) {
    // No checksum byte is appended, so the buffer ends with the last event's last byte.
    std::vector<Byte> reply = Preamble();
    for (const auto& event : events) reply.insert(reply.end(), event.begin(), event.end());
    return reply;
}

TEST(ReplyDecoding, EventsReportAgreesWithTheUploadOnWhatIsWhole) {
    const std::vector<Byte> set = {ModeNormal, DayMonday,      6,         30, 0x80,
                                   0x00,       HouseCode('C'), FunctionOn};
    // Days of 0 make the mode's one-time flag supply the day word. The last byte, 0x35, splits
    // into level 3 and function 5, Dim.
    const std::vector<Byte> noHouse = {ModeSecurity | ModeToday, 0, 12, 0, 0x00, 0x01, 0x07, 0x35};
    std::vector<std::vector<Byte>> all(TimerEventCount, {0xFF});
    all[0] = set;
    all[1] = noHouse;
    const std::vector<Byte> whole = EventsReply(all);

    // `eventLines` counts only events that arrived whole; `incomplete` means DecodeEventsReply
    // must give no table.
    struct Case {
        std::size_t keep;
        std::size_t eventLines;
        bool incomplete;
    };
    // The whole reply is 7 + 8 + 8 + 126 = 149 bytes. Dropping the last one removes event 127, a
    // single 0xFF, and leaves 127 lines. With 19 bytes, event 0 is complete but event 1 has only 4
    // of its 8, so one line remains.
    const std::vector<Case> cases = {
        {whole.size(), 128, false},  // every event, no report of a cut
        {whole.size() - 1, 127, true},
        {7 + 8 + 4, 1, true},  // stops inside event 1's bytes
        {7 + 8, 1, true},
        {7, 0, true},
        {3, 0, true},
    };
    for (const Case& c : cases) {
        const std::span<const Byte> reply(whole.data(), c.keep);
        const std::vector<std::string> lines = EventsReportLines(reply);
        ASSERT_EQ(lines.size(), c.eventLines) << c.keep;
        for (std::size_t n = 0; n < lines.size(); ++n)
            EXPECT_TRUE(lines[n].starts_with("Event " + std::to_string(n) + " ")) << c.keep;
        EXPECT_EQ(DecodeEventsReply(reply).has_value(), !c.incomplete) << c.keep;
    }

    const std::vector<std::string> lines = EventsReportLines(whole);
    EXPECT_EQ(lines[0], "Event 0 Monday 06:30 Normal On Level 0 House code C Unit 1\n");
    // A byte that names no house keeps the letter of the event before.
    EXPECT_EQ(lines[1], "Event 1 Today 12:00 Security Dim Level 3 House code C Unit 16\n");
    EXPECT_EQ(lines[2], "Event 2 not set\n");
}

// The clock reply's day byte: one day bit names the day; any other value,
// Everyday's 0x7F among them, is "Bad day".
TEST(ReplyDecoding, ClockDayIsOneDayOrBadDay) {
    // Unlike the events report, which prints 0x7F as "Everyday", the clock text accepts single day
    // bits only.
    const struct {
        Byte day;
        const char* text;
    } cases[] = {
        {0x40, "Sunday"},   {0x01, "Monday"},  {0x02, "Tuesday"},  {0x04, "Wednesday"},
        {0x08, "Thursday"}, {0x10, "Friday"},  {0x20, "Saturday"}, {0x7F, "Bad day"},
        {0x00, "Bad day"},  {0x05, "Bad day"}, {0x80, "Bad day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.day));
        EXPECT_EQ(ClockTimeText(ClockReply(5, 13, c.day, HouseCode('A'))),
                  std::string("CP290 Control Unit time is 13:05 ") + c.text + "\n\n");
    }
}

// The events report's day, mode, function, level, house and unit texts, one
// event per row, in the order the reply brings them.
TEST(ReplyDecoding, EventsReportNamesEveryFieldAsTheBytesSay) {
    // Row order matters, since the house letter carries over from one event to the next: the "?"
    // row must come first, and the second row with house byte 0x01 must directly follow the one
    // that names P. In the mode column, 0x0C masked with 0x09 leaves 0x08, Normal, while 0x04
    // leaves 0 without being 0 itself, hence "Bad mode". Level-function 0xB5 gives level 11 and
    // function 5.
    const struct {
        std::vector<Byte>
            event;  // mode, days, hour, minute, units low, high, house, level-function
        // Holds the text without its "Event n " prefix and newline, which the comparison loop adds
        // from the row's index.
        const char* line;
    } rows[] = {
        // A house byte that names no house before any event has named one.
        {{0x08, 0x01, 1, 2, 0x80, 0x00, 0x01, 0x02},
         "Monday 01:02 Normal On Level 0 House code ? Unit 1"},
        {{0x0C, 0x00, 13, 5, 0x80, 0x00, 0x60, 0x02},
         "Today 13:05 Normal On Level 0 House code A Unit 1"},
        {{0x0B, 0x00, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Tomorrow 07:05 Security On Level 0 House code A Unit 1"},
        {{0x08, 0x00, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Past event 07:05 Normal On Level 0 House code A Unit 1"},
        // The flags count only when the days byte is 0.
        {{0x0A, 0x01, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Monday 07:05 Normal On Level 0 House code A Unit 1"},
        {{0x00, 0x01, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Monday 07:05 Clear On Level 0 House code A Unit 1"},
        {{0x04, 0x00, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Today 07:05 Bad mode On Level 0 House code A Unit 1"},
        {{0x01, 0x00, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Past event 07:05 Bad mode On Level 0 House code A Unit 1"},
        {{0x08, 0x05, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Bad day 07:05 Normal On Level 0 House code A Unit 1"},
        {{0x08, 0x7F, 7, 5, 0x80, 0x00, 0x60, 0x02},
         "Everyday 07:05 Normal On Level 0 House code A Unit 1"},
        {{0x08, 0x40, 7, 5, 0x80, 0x00, 0xC0, 0xB5},
         "Sunday 07:05 Normal Dim Level 11 House code P Unit 1"},
        // A house byte that names no house keeps the letter of the event before.
        {{0x08, 0x40, 7, 5, 0x80, 0x00, 0x01, 0x07},
         "Sunday 07:05 Normal Bad stat Level 0 House code P Unit 1"},
        {{0x08, 0x40, 7, 5, 0x81, 0x00, 0x60, 0x00},
         "Sunday 07:05 Normal Bad stat Level 0 House code A Unit 0"},
        {{0x08, 0x40, 7, 5, 0x00, 0x10, 0x60, 0x03},
         "Sunday 07:05 Normal Off Level 0 House code A Unit 12"},
    };
    std::vector<std::vector<Byte>> all(TimerEventCount, {0xFF});
    for (std::size_t n = 0; n < std::size(rows); ++n) all[n] = rows[n].event;
    const std::vector<std::string> lines = EventsReportLines(EventsReply(all));
    // Must hold before the indexed checks below, which would otherwise read past the end of a
    // shorter report.
    ASSERT_EQ(lines.size(), 128u);
    for (std::size_t n = 0; n < std::size(rows); ++n)
        EXPECT_EQ(lines[n], "Event " + std::to_string(n) + " " + rows[n].line + "\n");
    // The first slot after the rows is still a lone 0xFF. Reading it as not set shows that the
    // walk used exactly 8 bytes for each row and did not drift.
    EXPECT_EQ(lines[std::size(rows)], "Event " + std::to_string(std::size(rows)) + " not set\n");
}

}  // namespace

namespace {

TEST(ReplyDecoding, TheStatusByteTellsWhetherTheClockIsSet) {
    const std::vector<Byte> ff(6, 0xFF);
    // Copies `ff` before appending, so each case starts from the same six sync bytes.
    const auto with = [&](std::vector<Byte> tail) {
        std::vector<Byte> reply = ff;
        reply.insert(reply.end(), tail.begin(), tail.end());
        return reply;
    };
    // `clockSet` has three outcomes: true, false, or empty when the reply tells nothing about the
    // clock.
    struct Case {
        const char* what;
        std::vector<Byte> reply;
        std::optional<bool> clockSet;
    };
    // In the five 0xFF case, the byte at the status position is a valid 1, but the sixth sync byte
    // is 0x00, so the sync check alone must reject it. The case with only six 0xFF fails on
    // length, as the status would be the seventh byte.
    const std::vector<Case> cases = {
        {"an acknowledgement of a controller that runs", with({0x01}), true},
        {"after a power failure", with({0x00}), false},
        {"a clock reply, its status first", ClockReply(5, 13, 0x04, 0x60), true},
        {"cut before the status byte", ff, std::nullopt},
        {"no reply", {}, std::nullopt},
        {"spaces, as the buffer holds without a reply", std::vector<Byte>(12, 0x20), std::nullopt},
        {"a status byte of no known value", with({0x20}), std::nullopt},
        {"five 0xFF only", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01}, std::nullopt},
    };
    // Comparing the optionals themselves keeps false, a clock that needs setting, distinct from no
    // answer.
    for (const Case& c : cases) EXPECT_EQ(ClockSetInReply(c.reply), c.clockSet) << c.what;
}

}  // namespace
