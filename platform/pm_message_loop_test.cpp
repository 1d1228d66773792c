// The message queue: posting, WinGetMsg and WM_QUIT, WinSendMsg, the default
// WM_CLOSE, nested loops, and refusing a desktop shutdown.
#include <QTimer>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

// Runs the queue through two internal windows that share one recording procedure. A message
// reaches the record when the test dispatches it, sends it or lets a nested loop serve it;
// WinGetMsg alone just hands it back. WM_COMMAND answers with a fixed value, so a test can tell
// the procedure's own result from the 0 given for a missing window. Other messages go on to the
// default procedure, which turns WM_CLOSE into a posted WM_QUIT.
MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Received().push_back({hwnd, msg, mp1, mp2});
    if (msg == WM_COMMAND) return 0x1234;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class MessageLoopTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        a = pm::createInternalWindow(nullptr, 1, RecordingProc);
        b = pm::createInternalWindow(nullptr, 2, RecordingProc);
    }
    HWND a = nullptr;
    HWND b = nullptr;
};

// WM_QUIT keeps its place in the queue: WinGetMsg removes it, fills m and returns false, so
// command 3 behind it can still be fetched. The record ends with command 1 alone because the later
// messages are fetched but not dispatched.
TEST_F(MessageLoopTest, PostedMessagesComeOutInOrderAndQuitEndsTheLoop) {
    WinPostMsg(a, WM_COMMAND, MPFROMSHORT(1), MPFROM2SHORT(CMDSRC_OTHER, 0));
    WinPostMsg(b, WM_COMMAND, MPFROMSHORT(2), 0);
    WinPostMsg(nullptr, WM_QUIT, 0, 0);
    WinPostMsg(a, WM_COMMAND, MPFROMSHORT(3), 0);

    QMSG m;
    ASSERT_TRUE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.msg, WM_COMMAND);
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 1);
    EXPECT_EQ(WinDispatchMsg(hab, &m), 0x1234u) << "the procedure's result comes back";
    ASSERT_TRUE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(m.msg, WM_QUIT);
    ASSERT_TRUE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 3);
    EXPECT_EQ(ReceivedIds(WM_COMMAND), std::vector<ULONG>{1});
}

TEST_F(MessageLoopTest, WinGetMsgWaitsForAMessagePostedFromAnEvent) {
    // The queue is empty at first, so WinGetMsg has to run Qt's events for this timer to fire and
    // then look at the queue again.
    QTimer::singleShot(20, [this] { WinPostMsg(b, WM_COMMAND, MPFROMSHORT(7), 0); });
    QMSG m;
    ASSERT_TRUE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 7);
}

TEST_F(MessageLoopTest, FilterTakesTheWindowAndRangeAsked) {
    WinPostMsg(a, WM_COMMAND, MPFROMSHORT(1), 0);
    WinPostMsg(b, WM_CONTROL, MPFROMSHORT(2), 0);
    WinPostMsg(b, WM_COMMAND, MPFROMSHORT(3), 0);
    QMSG m;
    // Command 1 fails on the window and message 2 on the range, so 3 is taken from behind them;
    // the next unfiltered call finds 1 still first.
    ASSERT_TRUE(WinGetMsg(hab, &m, b, WM_COMMAND, WM_COMMAND));
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 3);
    ASSERT_TRUE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 1);
}

TEST_F(MessageLoopTest, SendCallsTheProcedureAtOnce) {
    EXPECT_EQ(WinSendMsg(a, WM_COMMAND, MPFROMSHORT(9), 0), 0x1234u);
    EXPECT_EQ(ReceivedIds(WM_COMMAND), std::vector<ULONG>{9});
    EXPECT_EQ(WinSendMsg(nullptr, WM_COMMAND, 0, 0), 0u);
    EXPECT_FALSE(WinPostMsg(reinterpret_cast<HWND>(&Received()), WM_COMMAND, 0, 0))
        << "a pointer that is no window is refused";
}

TEST_F(MessageLoopTest, DefaultCloseQuits) {
    WinPostMsg(a, WM_CLOSE, 0, 0);
    // The default procedure posts WM_QUIT while the pending pass is running. The pass skips it and
    // reports it as false, until WinGetMsg below takes it out.
    EXPECT_FALSE(PmProcessPending()) << "WM_CLOSE was served and WM_QUIT is waiting";
    EXPECT_EQ(Received().back().msg, WM_CLOSE);
    QMSG m;
    EXPECT_FALSE(WinGetMsg(hab, &m, nullptr, 0, 0));
    EXPECT_EQ(m.msg, WM_QUIT);
    EXPECT_TRUE(PmProcessPending());
}

TEST_F(MessageLoopTest, NestedLoopsServePostedMessagesButLeaveQuit) {
    WinPostMsg(nullptr, WM_QUIT, 0, 0);
    WinPostMsg(a, WM_COMMAND, MPFROMSHORT(5), 0);
    // The loop must reach past the WM_QUIT at the head to serve command 5, which makes the
    // condition true.
    pm::runModalLoop([] { return !Received().empty(); });
    EXPECT_EQ(ReceivedIds(WM_COMMAND), std::vector<ULONG>{5});
    QMSG m;
    EXPECT_FALSE(WinGetMsg(hab, &m, nullptr, 0, 0));
}

TEST_F(MessageLoopTest, DestroyedWindowsGetNothingMore) {
    WinPostMsg(a, WM_COMMAND, MPFROMSHORT(1), 0);
    WinPostMsg(b, WM_COMMAND, MPFROMSHORT(2), 0);
    ASSERT_TRUE(WinDestroyWindow(a));
    EXPECT_EQ(Received().back().msg, WM_DESTROY);
    // Drops the WM_DESTROY record, so what follows shows just what is delivered after the window
    // has gone.
    Received().clear();
    EXPECT_TRUE(PmProcessPending());
    EXPECT_EQ(ReceivedIds(WM_COMMAND), std::vector<ULONG>{2});
    EXPECT_EQ(WinSendMsg(a, WM_COMMAND, 0, 0), 0u);
}

}  // namespace
