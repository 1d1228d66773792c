#include "link/events_reply.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/test_frames.h"

namespace {

using Event = std::array<Byte, 8>;

// A reply as the controller sends it: six sync bytes and a status byte, then per
// event 0xFF or its 8 bytes, then a checksum byte that the walk never reaches.
struct ReplyBuilder {
    std::vector<Byte> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    std::size_t walkEnd = 0;  // bytes the walk over all 128 events needs
    explicit ReplyBuilder(const std::array<std::optional<Event>, TimerEventCount>& events) {
        for (const auto& event : events) {
            if (event)
                bytes.insert(bytes.end(), event->begin(), event->end());
            else
                bytes.push_back(0xFF);
        }
        walkEnd = bytes.size();
        bytes.push_back(0x5A);
    }
};

Event EventFor(int n) {
    return {ModeNormal,
            DayEveryday,
            static_cast<Byte>(n % 24),
            static_cast<Byte>(n % 60),
            0x80,
            0x00,
            HouseCode('A'),
            FunctionOn};
}

struct WalkCase {
    const char* name;
    std::vector<int> setEvents;
};

TEST(EventsReply, WalkBuildsEveryEntry) {
    const WalkCase cases[] = {
        {"all empty", {}},
        {"all set",
         [] {
             std::vector<int> all;
             for (int n = 0; n < TimerEventCount; ++n) all.push_back(n);
             return all;
         }()},
        {"0 and 2 set, 1 empty", {0, 2}},
        {"only event 127 set", {127}},
        {"events 31, 32, 95 and 96 set", {31, 32, 95, 96}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::optional<Event>, TimerEventCount> events{};
        for (int n : c.setEvents) events[static_cast<std::size_t>(n)] = EventFor(n);
        const ReplyBuilder reply(events);
        const std::optional<TimerTableImage> table = DecodeEventsReply(reply.bytes);
        ASSERT_TRUE(table.has_value());
        for (int n = 0; n < TimerEventCount; ++n) {
            const auto& event = events[static_cast<std::size_t>(n)];
            const TimerFrame expected = event ? SetFrame(n, *event) : EmptyFrame(n);
            ASSERT_EQ((*table)[static_cast<std::size_t>(n)], expected) << "event " << n;
        }
    }
}

TEST(EventsReply, RecordsSitWhereTheWalkFindsThem) {
    std::array<std::optional<Event>, TimerEventCount> events{};
    events[0] = Event{0x08, 0x01, 1, 2, 3, 4, 5, 6};
    events[2] = Event{0x09, 0x02, 7, 8, 9, 10, 11, 12};
    const ReplyBuilder reply(events);
    EXPECT_EQ(reply.bytes[7], 0x08);   // event 0 at 7..14
    EXPECT_EQ(reply.bytes[15], 0xFF);  // event 1 at 15
    EXPECT_EQ(reply.bytes[16], 0x09);  // event 2 at 16..23
    const auto table = DecodeEventsReply(reply.bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[2].event.levelFunction, 12);
    EXPECT_EQ((*table)[127].addressLow, 0x7F);
    EXPECT_EQ((*table)[127].addressHigh, 0);
}

TEST(EventsReply, ReplyThatStopsBeforeTheWalkEndsGivesNothing) {
    std::array<std::optional<Event>, TimerEventCount> events{};
    events[0] = EventFor(0);
    events[64] = EventFor(64);
    events[127] = EventFor(127);
    const ReplyBuilder reply(events);
    const std::span<const Byte> all(reply.bytes);
    for (std::size_t length = 0; length < reply.walkEnd; ++length)
        ASSERT_FALSE(DecodeEventsReply(all.first(length)).has_value()) << "length " << length;
    // The checksum byte after the last event is not needed.
    EXPECT_TRUE(DecodeEventsReply(all.first(reply.walkEnd)).has_value());
}

TEST(EventsReply, ChecksumAfterTheEventsIsHeldWhenItCame) {
    std::array<std::optional<Event>, TimerEventCount> events{};
    events[0] = EventFor(0);
    events[64] = EventFor(64);
    ReplyBuilder reply(events);
    const std::span<const Byte> walked =
        std::span<const Byte>(reply.bytes)
            .subspan(EventsReplyStart, reply.walkEnd - EventsReplyStart);
    const Byte sum = Checksum(walked);
    ASSERT_NE(sum, 0x5A);
    EXPECT_FALSE(EventsChecksumHolds(reply.bytes));  // the builder's stand-in byte
    EXPECT_TRUE(EventsChecksumHolds(std::span<const Byte>(reply.bytes).first(reply.walkEnd)));
    reply.bytes.back() = sum;
    EXPECT_TRUE(EventsChecksumHolds(reply.bytes));
    // The unit's own sum: the two set events' bytes alone, without the 126 empty ones.
    reply.bytes.back() = static_cast<Byte>(sum - 126 * 0xFF);
    EXPECT_TRUE(EventsChecksumHolds(reply.bytes));
    EXPECT_TRUE(EventsReplyWhole(reply.bytes));
    reply.bytes.back() = sum;
    EXPECT_TRUE(EventsReplyWhole(reply.bytes));
    EXPECT_FALSE(EventsReplyWhole(std::span<const Byte>(reply.bytes).first(reply.walkEnd)));
    EXPECT_TRUE(
        EventsChecksumHolds(std::span<const Byte>(reply.bytes).first(20)));  // walk not done

    // A 12-byte report of the controller's own spliced in after event 0: the
    // walk still completes, on shifted bytes, and the checksum shows it.
    const std::vector<Byte> report = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0x01, 0x62, 0x80, 0x00, 0x60, 0x42};
    std::vector<Byte> spliced = reply.bytes;
    spliced.insert(spliced.begin() + EventsReplyStart + 8, report.begin(), report.end());
    ASSERT_TRUE(DecodeEventsReply(spliced).has_value());
    EXPECT_FALSE(EventsChecksumHolds(spliced));
}

TEST(EventsReply, WithNoEventSetAnyChecksumByteHolds) {
    // Units are not known to agree on the byte after an empty walk; a new,
    // empty controller's first upload must never be refused for it.
    ReplyBuilder reply(std::array<std::optional<Event>, TimerEventCount>{});
    for (const Byte checksum : {Byte{0x00}, Byte{0x80}, Byte{0x5A}, Byte{0xFF}}) {
        reply.bytes.back() = checksum;
        EXPECT_TRUE(EventsChecksumHolds(reply.bytes)) << int{checksum};
        EXPECT_TRUE(EventsReplyWhole(reply.bytes)) << int{checksum};
    }
    const EventsWalk walk = WalkEvents(reply.bytes);
    EXPECT_EQ(walk.walked, TimerEventCount);
    EXPECT_EQ(walk.end, reply.walkEnd);
    EXPECT_EQ(walk.set, 0);
}

}  // namespace
