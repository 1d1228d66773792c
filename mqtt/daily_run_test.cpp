#include "mqtt/daily_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = DailyRun::Clock;

// One day's runs as the bridge meets them: each step is a look at whether a
// run is due at a local time (and that many seconds into the bridge's run),
// and when one is, how it ended.
TEST(DailyRun, AFailedRunIsTriedAgainThatDayEachWaitLongerUntilItSucceeds) {
    const LocalDate day{2026, 12, 17};
    const LocalDate next{2026, 12, 18};
    struct Step {
        const char* what;
        LocalMoment now;
        int second;  // since the bridge started
        bool due;
        DailyRun::Ended how = DailyRun::Ended::Succeeded;  // when due
    };
    const std::vector<Step> steps = {
        {"at start", {day, 60}, 0, true, DailyRun::Ended::Failed},
        {"before the first wait", {day, 61}, 119, false},
        {"after the first wait", {day, 62}, 120, true, DailyRun::Ended::Failed},
        {"the wait doubled", {day, 64}, 120 + 239, false},
        {"after the doubled wait", {day, 64}, 120 + 240, true, DailyRun::Ended::Succeeded},
        {"done for the day", {day, 23 * 60}, 20000, false},
        {"the next day before its time", {next, 4}, 90000, false},
        {"the next day at its time", {next, 5}, 90060, true, DailyRun::Ended::Failed},
        {"that day's first wait again", {next, 7}, 90060 + 120, true, DailyRun::Ended::Refused},
        {"refused: not again that day", {next, 12 * 60}, 140000, false},
    };
    DailyRun run(5, 120s);
    const Clock::time_point start{};
    for (const Step& s : steps) {
        const Clock::time_point at = start + std::chrono::seconds(s.second);
        ASSERT_EQ(run.Due(s.now, at), s.due) << s.what;
        if (!s.due) continue;
        run.Started(s.now.date);
        EXPECT_FALSE(run.Due(s.now, at + 1h)) << s.what << ": not again while it runs";
        run.Finished(s.how, at);
        EXPECT_EQ(run.RetryAt().has_value(), s.how == DailyRun::Ended::Failed) << s.what;
    }
}

TEST(DailyRun, TheWaitStopsGrowingAtItsMostAndARetryDoesNotCrossIntoTheNextDay) {
    const LocalDate day{2026, 12, 17};
    DailyRun run(5, 120s);
    Clock::time_point at{};
    std::vector<std::chrono::seconds> waits;
    for (int i = 0; i < 8; ++i) {
        run.Started(day);
        run.Finished(DailyRun::Ended::Failed, at);
        waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(*run.RetryAt() - at));
        at = *run.RetryAt();
    }
    const std::vector<std::chrono::seconds> expected = {120s,  240s,  480s,  960s,
                                                        1800s, 1800s, 1800s, 1800s};
    EXPECT_EQ(waits, expected);
    // The retry was due at 23:50; at 00:01 the next day it is not run: that day
    // has its own run at 00:05.
    EXPECT_FALSE(run.Due({{2026, 12, 18}, 1}, at + 1h));
    EXPECT_TRUE(run.Due({{2026, 12, 18}, 5}, at + 1h));
}

}  // namespace
