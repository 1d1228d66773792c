/*
 * Checks the path from a message to a waiting command, and the daily run's due rule, without a
 * controller or a broker. The message tests share the two units from Units and go through
 * ReadCommandMessage, comparing command, target and refusal text. The brightness tests run the two
 * conversions against each other over whole scales, then pin single values. The queue and daily
 * run tests stand alone and use no configuration.
 */
#include "mqtt/command_message.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "log/printable_text.h"
#include "mqtt/command_queue.h"
#include "mqtt/daily_time.h"
#include "mqtt/mqtt_client.h"

namespace {

// One unit of each kind, so that both the light and the switch paths can be reached. Prefix and
// brightness scale stay at their defaults, on which the "mivra/" topics and the positions expected
// below depend.
BridgeConfig Units() {
    BridgeConfig config;
    config.units = {{{'A', 1}, UnitKind::Light, "Porch"}, {{'B', 3}, UnitKind::Switch, "Kettle"}};
    return config;
}

TEST(CommandMessage, EachTopicAndPayloadBecomesItsCommand) {
    const BridgeConfig config = Units();
    const BridgeTopics topics(config);
    struct Case {
        const char* topic;
        const char* payload;
        const char* target;
        CommandAction action;
        int position;
    };
    // The position is checked for each case: a command that is not a Dim keeps the default 10,
    // including brightness 0, which becomes Off. Lower-case units and houses must come out in
    // upper case in the target.
    const std::vector<Case> cases = {
        {"mivra/A1/set", "ON", "A1", CommandAction::On, 10},
        {"mivra/a1/set", " off\n", "A1", CommandAction::Off, 10},
        {"mivra/B3/set", "on", "B3", CommandAction::On, 10},
        {"mivra/A1/brightness/set", "100", "A1", CommandAction::Dim, 10},
        {"mivra/A1/brightness/set", "1", "A1", CommandAction::Dim, 0},
        // Positions 4 and 5 are brightness 41 and 51 of 100.
        {"mivra/A1/brightness/set", "45", "A1", CommandAction::Dim, 4},
        {"mivra/A1/brightness/set", "46", "A1", CommandAction::Dim, 5},
        {"mivra/A1/brightness/set", "0", "A1", CommandAction::Off, 10},
        {"mivra/house/c/set", "ON", "house/C", CommandAction::HouseOn, 10},
        {"mivra/house/P/set", "OFF", "house/P", CommandAction::HouseOff, 10},
        {"mivra/clock/set", "PRESS", "clock", CommandAction::SetClock, 10},
        {"mivra/schedule/text/set",
         "Event 5 Mon-Fri 07:30 Normal On Level 0 House code B Unit 12\n", "schedule",
         CommandAction::ScheduleText, 10},
    };
    for (const Case& c : cases) {
        const CommandMessage m = ReadCommandMessage(config, topics, c.topic, c.payload);
        // An ASSERT, because the lines after it dereference the command.
        ASSERT_TRUE(m.command) << c.topic << " " << m.refusal;
        EXPECT_EQ(m.command->target, c.target) << c.topic;
        EXPECT_EQ(m.command->action, c.action) << c.topic;
        EXPECT_EQ(m.command->position, c.position) << c.topic << " " << c.payload;
    }
    // 128 records of 28 bytes, all zero. The count form of the constructor is needed, as a text
    // literal would end at its first zero byte.
    const std::string file(128 * 28, '\0');
    EXPECT_TRUE(ReadCommandMessage(config, topics, "mivra/schedule/file/set", file).command);
}

// Whatever bytes come, the refusal is printable UTF-8: it goes into the JSON
// of a result and into the journal.
TEST(CommandMessage, MalformedBytesOnEveryTopicAreRefusedPrintably) {
    const BridgeConfig config = Units();
    const BridgeTopics topics(config);
    // The last payload is written as two literals because a hex escape takes in every hex digit
    // that follows: joined, \x9B would swallow the 31. Its first two bytes are valid UTF-8 for a
    // control character, so validity alone does not make a text printable.
    const std::vector<std::string> payloads = {"\xFF\xFE",
                                               "\xC3",
                                               "O\0N",
                                               "\x1B[2J",
                                               "\xE2\x82",
                                               "Event 5 Mon\xFF 07:30 Normal On",
                                               "\xC2\x9B"
                                               "31m"};
    // The last two topics carry bad bytes themselves, in the place of the house letter and of the
    // unit address, so the words quoted from the topic are tested as well as those from the
    // payload.
    const std::vector<std::string> topicsToTry = {
        "mivra/A1/set",         "mivra/A1/brightness/set", "mivra/B3/set",
        "mivra/house/A/set",    "mivra/schedule/text/set", "mivra/schedule/file/set",
        "mivra/house/\xC3/set", "mivra/\xFF\x1B/set"};
    for (const std::string& topic : topicsToTry) {
        for (const std::string& payload : payloads) {
            // Made printable too, so that a failure does not write raw control bytes to the
            // terminal.
            SCOPED_TRACE(PrintableText(topic + " " + payload));
            const CommandMessage m = ReadCommandMessage(config, topics, topic, payload);
            EXPECT_FALSE(m.command);
            // Text that is already printable passes through PrintableText unchanged, so equality
            // shows that nothing raw is left.
            EXPECT_EQ(PrintableText(m.refusal), m.refusal);
            EXPECT_EQ(PrintableText(m.target), m.target);
        }
    }
    // Pins the exact wording once: the byte 0xFF appears as the four characters \xFF, inside the
    // quoted word.
    const CommandMessage word = ReadCommandMessage(config, topics, "mivra/schedule/text/set",
                                                   "Event 5 Mon\xFF 07:30 Normal On\n");
    EXPECT_EQ(word.refusal,
              "line 1: \"Mon\\xFF\": expected a day (Monday or Mon), a list "
              "(Mon,Wed,Fri), a range (Mon-Fri), Everyday, Today, Tomorrow or Past "
              "event; or clear, not set or bytes");
}

TEST(CommandMessage, AScheduleWithoutAnEventLineOrPastItsBoundsIsRefused) {
    const BridgeConfig config = Units();
    const BridgeTopics topics(config);
    const std::string noEventLine =
        "no event line; a schedule that is to hold no event says so on a line of its own: No "
        "events";
    struct Case {
        std::string payload;
        std::size_t length;  // of the whole message, of which `payload` is the start
        std::string refusal;
    };
    // 5002 characters before the line end. Being a comment line does not exempt it from the bound
    // on a line.
    const std::string longLine = "# " + std::string(5000, 'x') + "\n";
    // Each length equals its payload's size except in the last case, where the payload is only the
    // start of a 64 MiB message. A wrong length in the others would end in the refusal for size
    // instead of reaching the schedule's reader.
    const std::vector<Case> cases = {
        {"", 0, noEventLine},
        {"# nothing\n\n", 11, noEventLine},
        {"No events\n", 10, ""},
        {longLine, longLine.size(), "line 1 is longer than 4096 characters"},
        {std::string(MessageRoom + 1, '#'), 64u << 20,
         "a message of 67108864 bytes; the bridge takes at most 1048576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const CommandMessage m =
            ReadCommandMessage(config, topics, "mivra/schedule/text/set", c.payload, c.length);
        EXPECT_EQ(m.refusal, c.refusal);
        // An empty refusal in the table stands for an accepted message.
        EXPECT_EQ(m.command.has_value(), c.refusal.empty());
        // Holds for accepted and refused alike, so the result can be published for the schedule
        // either way.
        EXPECT_EQ(m.target, "schedule");
    }
    // Any topic: a message past the room is refused by its length alone, for
    // the target it names.
    const CommandMessage clock = ReadCommandMessage(
        config, topics, "mivra/clock/set", std::string(MessageRoom + 1, 'x'), MessageRoom + 1);
    // The clock's topic accepts any payload that fits, so this fails if the command found while
    // reading only the topic is let through.
    EXPECT_FALSE(clock.command);
    EXPECT_EQ(clock.target, "clock");
    const CommandMessage nobody = ReadCommandMessage(config, topics, "mivra/A9/set",
                                                     std::string(MessageRoom + 1, 'x'), 1u << 30);
    // The unknown unit wins over the size: there is no target for which a size refusal could be
    // published.
    EXPECT_EQ(nobody.refusal, "A9 is not one of the configured units");
}

TEST(CommandMessage, BrightnessMapsOntoTheElevenPositionsAndBack) {
    for (int scale : {100, 255}) {
        for (int position = 0; position <= 10; ++position) {
            const int brightness = BrightnessFromPosition(position, scale);
            EXPECT_GE(brightness, 1) << "a lamp that is on never shows 0";
            EXPECT_LE(brightness, scale);
            // Going out and back must be exact, or a lamp set to a position would be shown at a
            // neighbouring one.
            EXPECT_EQ(PositionFromBrightness(brightness, scale), position) << scale;
        }
        // Every brightness goes to its nearest position, and no position is
        // further than half a step from it.
        for (int brightness = 1; brightness <= scale; ++brightness) {
            const int position = PositionFromBrightness(brightness, scale);
            const double step = (scale - 1) / 10.0;
            // The extra 1 allows for rounding to whole numbers: 46 of 100 goes to position 5,
            // brightness 51, which is 5 away while half a step is only 4.95.
            EXPECT_LE(std::abs(brightness - BrightnessFromPosition(position, scale)), step / 2 + 1)
                << brightness << " of " << scale;
        }
    }
    struct Case {
        int brightness, scale, position;
    };
    // 13 and 14 of 255 lie on either side of the first boundary: (120 + 127) / 254 is 0 and (130 +
    // 127) / 254 is 1.
    for (const Case& c : std::vector<Case>{{1, 255, 0},
                                           {13, 255, 0},
                                           {14, 255, 1},
                                           {128, 255, 5},
                                           {255, 255, 10},
                                           {1, 100, 0},
                                           {40, 100, 4},
                                           {60, 100, 6},
                                           {100, 100, 10}})
        EXPECT_EQ(PositionFromBrightness(c.brightness, c.scale), c.position)
            << c.brightness << " of " << c.scale;
    EXPECT_EQ(BrightnessFromPosition(0, 255), 1);
    EXPECT_EQ(BrightnessFromPosition(0, 100), 1);
    EXPECT_EQ(BrightnessFromPosition(5, 255), 128);
}

// The capacity is three and three targets fill it, so the fourth target is turned away while a
// repeated one is still taken.
TEST(CommandQueue, WaitsInOrderBoundedAndTheNewestForATargetWins) {
    CommandQueue queue(3);
    const auto command = [](const char* target, CommandAction action) {
        return BridgeCommand{target, action, {}, 10, ""};
    };
    EXPECT_EQ(queue.Add(command("A1", CommandAction::On)), CommandQueue::Added::Queued);
    EXPECT_EQ(queue.Add(command("B3", CommandAction::On)), CommandQueue::Added::Queued);
    EXPECT_EQ(queue.Add(command("clock", CommandAction::SetClock)), CommandQueue::Added::Queued);
    EXPECT_EQ(queue.Add(command("C1", CommandAction::On)), CommandQueue::Added::Full);
    // Full, but a target that waits is still replaced: the newest state wins.
    EXPECT_EQ(queue.Add(command("A1", CommandAction::Off)), CommandQueue::Added::Replaced);
    EXPECT_EQ(queue.Size(), 3u);
    // B3 comes first although A1 was added before it: replacing A1 moved it to the back.
    EXPECT_EQ(queue.Take()->target, "B3");
    EXPECT_EQ(queue.Take()->target, "clock");
    // Kept in a variable because Take removes what it returns, and two of its fields are checked.
    const auto last = queue.Take();
    EXPECT_EQ(last->target, "A1");
    EXPECT_EQ(last->action, CommandAction::Off);
    // Also shows that the refused C1 was not kept and that A1 waited only once.
    EXPECT_FALSE(queue.Take());
}

// The daily sun update at 00:05: at start, then once a day, whatever the clock does.
TEST(DailyRun, IsDueOnceADayFromItsTime) {
    const LocalDate day{2026, 12, 17};
    const LocalDate next{2026, 12, 18};
    struct Case {
        const char* what;
        std::optional<LocalDate> lastRun;
        LocalMoment now;
        bool due;
    };
    // Times are minutes after midnight. The last case has the same day number in another month and
    // the forward jump lands on a smaller day and month in a new year, so comparing parts of the
    // date alone would fail.
    const std::vector<Case> cases = {
        {"never ran: at start, whatever the time", std::nullopt, {day, 0}, true},
        {"ran today, later that day", day, {day, 23 * 60}, false},
        {"the next day before its time", day, {next, 4}, false},
        {"the next day at its time", day, {next, 5}, true},
        {"the clock set forward by days", day, {{2027, 1, 3}, 12 * 60}, true},
        {"the clock set back a day, before the time", next, {day, 2}, false},
        {"a new month", LocalDate{2026, 11, 17}, {day, 6}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyRunDue(c.lastRun, c.now, 5), c.due) << c.what;
}

}  // namespace
