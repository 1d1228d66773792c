#include "mqtt/command_message.h"

#include <gtest/gtest.h>

#include "mqtt/command_queue.h"
#include "mqtt/daily_time.h"

namespace {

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
    const std::vector<Case> cases = {
        {"mivra/A1/set", "ON", "A1", CommandAction::On, 10},
        {"mivra/a1/set", " off\n", "A1", CommandAction::Off, 10},
        {"mivra/B3/set", "on", "B3", CommandAction::On, 10},
        {"mivra/A1/brightness/set", "100", "A1", CommandAction::Dim, 10},
        {"mivra/A1/brightness/set", "1", "A1", CommandAction::Dim, 0},
        {"mivra/A1/brightness/set", "45", "A1", CommandAction::Dim, 5},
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
        ASSERT_TRUE(m.command) << c.topic << " " << m.refusal;
        EXPECT_EQ(m.command->target, c.target) << c.topic;
        EXPECT_EQ(m.command->action, c.action) << c.topic;
        EXPECT_EQ(m.command->position, c.position) << c.topic << " " << c.payload;
    }
    const std::string file(128 * 28, '\0');
    EXPECT_TRUE(ReadCommandMessage(config, topics, "mivra/schedule/file/set", file).command);
}

TEST(CommandMessage, BrightnessMapsOntoTheElevenPositionsAndBack) {
    for (int scale : {100, 255}) {
        for (int position = 0; position <= 10; ++position) {
            const int brightness = BrightnessFromPosition(position, scale);
            EXPECT_EQ(PositionFromBrightness(brightness, scale), position) << scale;
        }
        EXPECT_EQ(BrightnessFromPosition(10, scale), scale);
        EXPECT_EQ(PositionFromBrightness(scale, scale), 10);
    }
    EXPECT_EQ(PositionFromBrightness(128, 255), 5);
    EXPECT_EQ(PositionFromBrightness(12, 255), 0);
    EXPECT_EQ(PositionFromBrightness(13, 255), 1);
}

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
    EXPECT_EQ(queue.Take()->target, "B3");
    EXPECT_EQ(queue.Take()->target, "clock");
    const auto last = queue.Take();
    EXPECT_EQ(last->target, "A1");
    EXPECT_EQ(last->action, CommandAction::Off);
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
