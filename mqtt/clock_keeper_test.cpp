#include "mqtt/clock_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ClockKeeper::Clock;

// What the bridge sees, one step at a time, and whether it then sets the
// controller's clock.
struct Step {
    const char* what;
    int second;                   // since the bridge started
    std::optional<bool> status;   // a reply's status byte: the clock set
    std::optional<long> offset;   // this computer's UTC offset, looked at
    std::optional<bool> answers;  // whether the controller answers
    bool due;                     // a setting is queued now
    bool answered = true;         // and how it ended
};

void Follow(ClockKeeper& keeper, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        const Clock::time_point at = Clock::time_point{} + std::chrono::seconds(s.second);
        keeper.StatusSeen(s.status, at);
        if (s.offset) keeper.OffsetSeen(*s.offset);
        ASSERT_EQ(keeper.Due(s.answers, at), s.due) << s.what;
        if (!s.due) continue;
        keeper.Queued();
        EXPECT_FALSE(keeper.Due(s.answers, at + 1h)) << s.what << ": queued once";
        keeper.Finished(s.answered, at);
    }
}

TEST(ClockKeeper, SetsTheClockAtStartWhenLostAndWhenTheOffsetChanges) {
    ClockKeeper keeper(true);
    Follow(
        keeper,
        {
            {"at start, before the controller answered", 0, false, 3600, std::nullopt, true, false},
            {"not through: not again until it answers", 30, std::nullopt, 3600, false, false},
            {"it answers, a minute after the try", 61, false, 3600, true, true},
            {"set: it says so", 70, true, 3600, true, false},
            {"its power failed soon after", 100, false, 3600, true, true},
            {"set again: it says so", 110, true, 3600, true, false},
            {"the same offset", 5000, true, 3600, true, false},
            {"summer time begins", 6000, std::nullopt, 7200, true, true},
            {"its power failed", 9000, false, 7200, true, true},
            {"still lost just after: not set again", 9100, false, 7200, true, false},
            {"still lost ten minutes on", 9000 + 601, false, 7200, true, true},
        });
}

TEST(ClockKeeper, LeavesTheClockAloneWhenTheConfigurationSaysSo) {
    ClockKeeper keeper(false);
    Follow(keeper, {
                       {"at start", 0, false, 3600, true, false},
                       {"lost", 100, false, 3600, true, false},
                       {"summer time", 200, std::nullopt, 7200, true, false},
                   });
    // What the controller says is still known, for Home Assistant to show.
    EXPECT_EQ(keeper.ClockSet(), false);
}

}  // namespace
