// The program's wait hook: the log window is painted while a read runs on the
// simulated line, and a long command shows its progress only while it lasts.
#include "app/exchange_waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/activity_log.h"
#include "app/program_link.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "link/command_scope.h"
#include "link/exchange.h"
#include "link/queries.h"
#include "link/serial_port.h"
#include "log/format_text.h"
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
    void SetUp() override { SetReadTimeout(ProgramLink, 150ms); }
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
    OpenPort(ProgramLink, sim.path());
    ASSERT_TRUE(PortHandle.IsOpen());
    AppendLog(window.client(), "before the read\n");
    PmProcessPending();
    ASSERT_TRUE(Drawn(window.client(), "before the read"));

    g_waits = 0;
    SetLinkWaitHook(ProgramLink, &WriteThenWait);
    QueryTime(ProgramLink);
    // A link that stopped calling its hook would leave the window frozen.
    ASSERT_GT(g_waits, 0) << "the link does not call its wait hook while it reads";
    // No loop has run since: a paint that shows the line happened inside the read.
    EXPECT_TRUE(Drawn(window.client(), "written during the read"));
    EXPECT_FALSE(PmBusy()) << "the command said it was over";
}

// A download as the link runs it: one command of many exchanges, each waiting
// on its reply, that shows the events sent out of the whole once it has lasted
// a second, and ends once, after its last exchange.
TEST_F(ExchangeWaitingTest, LongCommandShowsProgressOnlyWhileItLasts) {
    WatchExchanges();
    const std::string title = WinQueryWindowText(window.frame());
    LinkProgress reply;  // each exchange's own: the bytes of its acknowledgement
    reply.whole = 7;
    std::string early, late, lateWanted;
    {
        CommandScope download(ProgramLink);
        std::size_t sent = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int wait = 1; std::chrono::steady_clock::now() - start < 1300ms; ++wait) {
            download.Progress(LinkProgress::Unit::Events, sent, 128);
            LineBusy(ProgramLink, reply);
            if (wait == 1) early = PmProgressText(window.frame()) + "-";
            late = PmProgressText(window.frame());
            lateWanted = FormatText("Event %zu of 128", sent);
            std::this_thread::sleep_for(20ms);
            if (wait % 5 == 0) ++sent;  // an event's exchange is over, the next starts
        }
        EXPECT_EQ(early, "-") << "a short command shows no progress";
        EXPECT_EQ(late, lateWanted);
        EXPECT_EQ(WinQueryWindowText(window.frame()), title);
        EXPECT_TRUE(PmBusy());
    }
    EXPECT_FALSE(PmBusy()) << "the download said it was over";
    EXPECT_EQ(PmProgressText(window.frame()), "");
    EXPECT_EQ(WinQueryWindowText(window.frame()), title);
    EXPECT_EQ(window.LogText(), "") << "progress never goes into the log";

    // The user starts another command at once: it counts from its own start.
    {
        CommandScope query(ProgramLink);
        LineBusy(ProgramLink, reply);
        EXPECT_EQ(PmProgressText(window.frame()), "") << "a new command starts counting again";
    }
}

}  // namespace
