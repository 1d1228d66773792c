// The program's wait hook: the log window is painted while a read runs on the
// simulated line, and a long command shows its progress only while it lasts.
#include "app/exchange_waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/activity_log.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "link/exchange.h"
#include "link/queries.h"
#include "link/serial_port.h"
#include "platform/pm.h"
#include "platform/pm_busy.h"
#include "platform/pm_testing.h"
#include "settings/settings.h"
#include "tools/sim_process.h"

using cp290sim::SimProcess;
using namespace std::chrono_literals;

namespace {

bool Drawn(HWND client, const std::string& text) {
    for (const DrawnText& d : PmLastPaint(client))
        if (d.text == text) return true;
    return false;
}

TEST(ProgressText, SaysEventsOrReplyBytesOutOfTheWhole) {
    struct Case {
        LinkProgress::Unit unit;
        std::size_t done, whole;
        const char* text;
    };
    const Case cases[] = {
        {LinkProgress::Unit::Events, 12, 128, "Event 12 of 128"},
        {LinkProgress::Unit::Events, 3, 0, "Event 3"},
        {LinkProgress::Unit::Bytes, 120, 4105, "Reply from CP290: 120 of 4105 bytes"},
        {LinkProgress::Unit::Bytes, 7, 0, "Reply from CP290: 7 bytes"},
    };
    for (const Case& c : cases) {
        LinkProgress p;
        p.unit = c.unit;
        p.done = c.done;
        p.whole = c.whole;
        EXPECT_EQ(ProgressText(p), c.text);
    }
}

// The log window puts the program-wide state back, the wait hook with it.
class ExchangeWaitingTest : public ::testing::Test {
  protected:
    void SetUp() override { SetReadTimeout(150ms); }
    TestLogWindow window;
};

int g_waits = 0;

// The program's hook, with a log line written at the first wait, as a download
// writes "Event n downloaded" between its exchanges.
void WriteThenWait(const LinkProgress& progress) {
    if (progress.stage == LinkProgress::Stage::Waiting && g_waits++ == 0)
        AppendLog(hwndClient, "written during the read\n");
    WaitWithWindows(progress);
}

TEST_F(ExchangeWaitingTest, LogIsPaintedWhileAReadRuns) {
    SimProcess sim;  // paced at 600 baud, as the line is
    BaseComm = sim.path();
    OpenPort(BaseComm);
    ASSERT_TRUE(PortHandle.IsOpen());
    AppendLog(window.client(), "before the read\n");
    PmProcessPending();
    ASSERT_TRUE(Drawn(window.client(), "before the read"));

    g_waits = 0;
    SetLinkWaitHook(&WriteThenWait);
    QueryTime();
    // A link that stopped calling its hook would leave the window frozen.
    ASSERT_GT(g_waits, 0) << "the link does not call its wait hook while it reads";
    // No loop has run since: a paint that shows the line happened inside the read.
    EXPECT_TRUE(Drawn(window.client(), "written during the read"));
    EXPECT_FALSE(PmBusy()) << "the command said it was over";
}

// A download: one exchange after another, each saying it is over, that shows
// the events out of the whole once it has lasted a second.
TEST_F(ExchangeWaitingTest, LongCommandShowsProgressOnlyWhileItLasts) {
    WatchExchanges();
    const std::string title = WinQueryWindowText(window.frame());
    LinkProgress waiting;
    waiting.unit = LinkProgress::Unit::Events;
    waiting.whole = 128;
    LinkProgress over = waiting;
    over.stage = LinkProgress::Stage::Done;
    std::string early, late, lateWanted;
    const auto start = std::chrono::steady_clock::now();
    for (int call = 1; std::chrono::steady_clock::now() - start < 1300ms; ++call) {
        LinkWaiting(waiting);
        if (call == 1) early = PmProgressText(window.frame()) + "-";
        late = PmProgressText(window.frame());
        lateWanted = ProgressText(waiting);
        std::this_thread::sleep_for(20ms);
        if (call % 5 == 0) {
            LinkWaiting(over);
            waiting.done += 1;
        }
    }
    EXPECT_EQ(early, "-") << "a short exchange shows no progress";
    EXPECT_EQ(late, lateWanted);
    EXPECT_NE(late, "");
    EXPECT_EQ(WinQueryWindowText(window.frame()), title);

    LinkWaiting(over);
    EXPECT_EQ(PmProgressText(window.frame()), "");
    EXPECT_EQ(WinQueryWindowText(window.frame()), title);
    EXPECT_EQ(window.LogText(), "") << "progress never goes into the log";

    std::this_thread::sleep_for(300ms);  // the user starts another command
    LinkWaiting(waiting);
    EXPECT_EQ(PmProgressText(window.frame()), "") << "a new command starts counting again";
    LinkWaiting(over);
}

}  // namespace
