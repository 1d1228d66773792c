// The frame's vertical scroll bar: only the program moves it; the user's
// actions arrive as WM_VSCROLL commands with full 32-bit positions.
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

// When set, the procedure moves the bar as the program does: one line, or to
// where the slider was released.
bool g_followCommands = false;
// When set, the procedure destroys its frame on the first scroll notice.
bool g_destroyOnScroll = false;

// Window procedure of the client. It logs a message before acting on it, and the two flags choose
// how it answers a scroll notice; with both off the bar gets no answer and must stay where it was.
MRESULT ScrollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) return 0;
    // Logged ahead of the destroy branch, so the notice that ends the frame is still counted.
    Received().push_back({hwnd, msg, mp1, mp2});
    if (msg == WM_VSCROLL && g_destroyOnScroll) {
        // The client's parent is the frame, so this destroys the bar's own frame while the bar is
        // still inside its report. The procedure returns at once, without using hwnd again.
        WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
        return 0;
    }
    if (msg == WM_VSCROLL && g_followCommands) {
        HWND bar = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_VERTSCROLL);
        const LONG now = LONGFROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0));
        // Commands other than these two move nothing; SB_SLIDERTRACK is among them, so a drag
        // changes the program's position only on release.
        switch (SCROLLCMDFROMMP(mp2)) {
            case SB_LINEDOWN:
                // May ask for one past the end; the bar clamps it to its range.
                WinSendMsg(bar, SBM_SETPOS, MPFROMLONG(now + 1), 0);
                break;
            case SB_SLIDERPOSITION:
                WinSendMsg(bar, SBM_SETPOS, MPFROMLONG(SCROLLPOSFROMMP(mp2)), 0);
                break;
            default:
                break;
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Scroll {
    USHORT command;
    LONG position;
};

// Unpacks the logged scroll notices in the order they came, and checks on the way that each one
// carries the bar's id in mp1.
std::vector<Scroll> ReceivedScrolls() {
    std::vector<Scroll> out;
    for (const auto& m : Received()) {
        if (m.msg != WM_VSCROLL) continue;
        EXPECT_EQ(SHORT1FROMMP(m.mp1), FID_VERTSCROLL);
        out.push_back({SCROLLCMDFROMMP(m.mp2), SCROLLPOSFROMMP(m.mp2)});
    }
    return out;
}

class ScrollBarTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The flags are globals and outlive a test. They are reset before the frame exists, since
        // its creation can already send messages to ScrollProc.
        g_followCommands = false;
        g_destroyOnScroll = false;
        ASSERT_TRUE(WinRegisterClass(hab, "ScrollTest", ScrollProc, 0, 4));
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "ScrollTest", "", 0,
                                   NULLHANDLE, 0, &client);
        ASSERT_NE(frame, nullptr);
        bar = WinWindowFromID(frame, FID_VERTSCROLL);
        widget = dynamic_cast<QScrollBar*>(pm::widgetOf(bar));
        ASSERT_NE(widget, nullptr);
        // The tests click at places computed from the bar's geometry, so the frame has to be on
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pm::widgetOf(frame)));
        // Drops what creating and showing the frame sent, so that a test counts only its own
        // messages.
        Received().clear();
    }
    LONG position() { return LONGFROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)); }
    void setBar(LONG pos, LONG first, LONG last) {
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMLONG(pos), MPFROM2LONG(first, last));
    }
    // Where the style puts a part of the bar, as QScrollBar itself asks.
    QRect partRect(QStyle::SubControl part) {
        QStyleOptionSlider opt;
        opt.initFrom(widget);
        opt.subControls = QStyle::SC_All;
        opt.orientation = Qt::Vertical;
        opt.minimum = widget->minimum();
        opt.maximum = widget->maximum();
        // Position and value are passed separately because the bar does not track: during a drag
        // the thumb moves while the value stays.
        opt.sliderPosition = widget->sliderPosition();
        opt.sliderValue = widget->value();
        opt.singleStep = widget->singleStep();
        opt.pageStep = widget->pageStep();
        return widget->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, widget);
    }
    // Compares three records that could drift apart: the position the bar window stores, the Qt
    // value and the Qt thumb position.
    void expectAt(LONG pos) {
        EXPECT_EQ(position(), pos);
        EXPECT_EQ(widget->value(), pos);
        EXPECT_EQ(widget->sliderPosition(), pos) << "the thumb shows the program's position";
    }
    HWND frame = nullptr;
    HWND client = nullptr;
    HWND bar = nullptr;
    QScrollBar* widget = nullptr;
};

TEST_F(ScrollBarTest, StartsWithAnEmptyRange) {
    EXPECT_EQ(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0), MPFROM2LONG(0, 0));
    // The range is still 0 to 0, so 10 is clamped to 0.
    WinSendMsg(bar, SBM_SETPOS, MPFROMLONG(10), 0);
    expectAt(0);
}

TEST_F(ScrollBarTest, PositionsStayInsideTheRangeWithFullLongs) {
    struct Case {
        LONG pos, first, last, expected;
    };
    const Case cases[] = {
        {0, 1, 1, 1},  // the first counted line moves 0 to 1
        {5, 1, 50, 5},
        {-3, 1, 50, 1},
        {99, 1, 50, 50},
        {40000, 1, 70000, 40000},   // past a signed short
        {70000, 1, 100000, 70000},  // past an unsigned short
        {100000, 1, 70000, 70000},
        {2000000000, -5, 2100000000, 2000000000},
        {7, 9, 3, 9},  // a last before the first is the first
    };
    // Each row replaces both range and position, so no row depends on the one before. For 7 in
    // 9..3 the last is raised to 9, the range becomes 9..9 and the position 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " in " << c.first << ".." << c.last);
        setBar(c.pos, c.first, c.last);
        expectAt(c.expected);
        const MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
        EXPECT_EQ(LONGFROMMP(range), c.first);
        EXPECT_EQ(LONG2FROMMP(range), std::max(c.first, c.last));
    }
}

TEST_F(ScrollBarTest, SetPosClampsAtBothEnds) {
    setBar(10, 1, 80000);
    // 65536 has nothing in its low 16 bits: a position cut to a short would arrive as 0 and be
    // clamped to 1.
    const std::pair<LONG, LONG> cases[] = {
        {0, 1}, {-70000, 1}, {65536, 65536}, {80000, 80000}, {80001, 80000}};
    for (const auto& [asked, expected] : cases) {
        SCOPED_TRACE(asked);
        WinSendMsg(bar, SBM_SETPOS, MPFROMLONG(asked), 0);
        expectAt(expected);
    }
}

TEST_F(ScrollBarTest, ThumbShowsTheVisiblePart) {
    setBar(1, 1, 90000);
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2LONG(20, 90000), 0);
    // The first number of the thumb size, the visible lines, becomes the page step.
    EXPECT_EQ(widget->pageStep(), 20);
    expectAt(1);
}

TEST_F(ScrollBarTest, UserActionsAreReportedButDoNotMove) {
    setBar(70000, 1, 100000);
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2LONG(20, 100000), 0);
    const std::pair<QAbstractSlider::SliderAction, USHORT> actions[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
    };
    for (const auto& [action, command] : actions) {
        SCOPED_TRACE(command);
        Received().clear();
        // Qt moves the thumb before it signals the action and takes the thumb position as the
        // value afterwards. The bar therefore has to restore both inside the handler, or expectAt
        // fails.
        widget->triggerAction(action);
        const auto scrolls = ReceivedScrolls();
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].command, command);
        // A line or page command carries the position before the action, not the one Qt had moved
        // to.
        EXPECT_EQ(scrolls[0].position, 70000);
        expectAt(70000);
    }
}

TEST_F(ScrollBarTest, MouseOnArrowAndPageAreaReportsLinesAndPages) {
    // Position 10 of 50 leaves groove below the thumb for the page click.
    setBar(10, 1, 50);
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2LONG(5, 50), 0);
    const QRect down = partRect(QStyle::SC_ScrollBarAddLine);
    const QRect pageBelow = partRect(QStyle::SC_ScrollBarAddPage);
    const QRect up = partRect(QStyle::SC_ScrollBarSubLine);
    ASSERT_FALSE(down.isEmpty());
    ASSERT_FALSE(pageBelow.isEmpty());
    // The rectangles were measured once, before the clicks. They stay right because nothing
    // answers the notices, so the thumb is back at 10 after each one.
    QTest::mouseClick(widget, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(widget, Qt::LeftButton, {}, pageBelow.center());
    QTest::mouseClick(widget, Qt::LeftButton, {}, up.center());
    const auto scrolls = ReceivedScrolls();
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].command, SB_LINEDOWN);
    EXPECT_EQ(scrolls[1].command, SB_PAGEDOWN);
    EXPECT_EQ(scrolls[2].command, SB_LINEUP);
    expectAt(10);
}

TEST_F(ScrollBarTest, DragTracksThenReportsTheReleasePosition) {
    setBar(1, 1, 100);
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2LONG(10, 100), 0);
    const QPoint grab = partRect(QStyle::SC_ScrollBarSlider).center();
    // Half the groove is more than half of the thumb's travel, which is shorter by the thumb's own
    // length. With a thumb of a tenth of the groove, the drop is 0.5 / 0.9 of 99 steps, near
    // position 56; the bounds of 30 and 80 below leave room for other styles.
    const QPoint drop = grab + QPoint(0, partRect(QStyle::SC_ScrollBarGroove).height() / 2);
    QTest::mousePress(widget, Qt::LeftButton, {}, grab);
    QTest::mouseMove(widget, grab + QPoint(0, 20));
    QTest::mouseMove(widget, drop);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, drop);
    const auto scrolls = ReceivedScrolls();
    ASSERT_GE(scrolls.size(), 2u);
    // Every notice but the last must be a track; the last one is the release.
    for (std::size_t i = 0; i + 1 < scrolls.size(); ++i)
        EXPECT_EQ(scrolls[i].command, SB_SLIDERTRACK);
    EXPECT_EQ(scrolls.back().command, SB_SLIDERPOSITION);
    EXPECT_GT(scrolls.back().position, 30) << "released about half way down";
    EXPECT_LT(scrolls.back().position, 80);
    // The button goes up where the last move ended, so the final track and the release report the
    // same position.
    EXPECT_EQ(scrolls[scrolls.size() - 2].position, scrolls.back().position);
    // Nobody set the bar to the released position, so it returns to 1.
    expectAt(1);
}

TEST_F(ScrollBarTest, TheProgramMovesTheBarWhenItAnswers) {
    g_followCommands = true;
    setBar(1, 1, 50);
    const QRect down = partRect(QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(widget, Qt::LeftButton, {}, down.center());
    // The arrow does not move with the thumb, so the same rectangle serves both clicks, which take
    // the position from 1 to 2 and then to 3.
    QTest::mouseClick(widget, Qt::LeftButton, {}, down.center());
    expectAt(3);
    // A drag lands where it was released, once the procedure sets it.
    const QPoint grab = partRect(QStyle::SC_ScrollBarSlider).center();
    // The thumb is measured after the clicks, as it now stands at 3. Its centre is dragged to the
    // very end of the groove, half a thumb beyond its travel, so the release is held at the
    // maximum of 50.
    const QPoint drop = partRect(QStyle::SC_ScrollBarGroove).bottomLeft() + QPoint(grab.x(), 0);
    QTest::mousePress(widget, Qt::LeftButton, {}, grab);
    QTest::mouseMove(widget, drop);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, drop);
    expectAt(50);
}

TEST_F(ScrollBarTest, AFrameDestroyedFromItsOwnScrollNoticeGoesSafely) {
    g_destroyOnScroll = true;
    setBar(10, 1, 50);
    // Becomes null when Qt deletes the widget, which the plain widget pointer would not show.
    QPointer<QScrollBar> watched = widget;
    // The click reaches ScrollProc while QScrollBar is still handling the mouse press, so the
    // widget must outlive the destruction of its window.
    QTest::mouseClick(widget, Qt::LeftButton, {}, partRect(QStyle::SC_ScrollBarAddLine).center());
    // The window handle is already dead here, although the widget is deleted only when pending
    // events are processed.
    EXPECT_FALSE(pm::isWindow(frame));
    EXPECT_EQ(ReceivedIds(WM_DESTROY).size(), 1u);
    // No second notice may follow once the frame is gone.
    EXPECT_EQ(ReceivedScrolls().size(), 1u);
    PmProcessPending();
    EXPECT_TRUE(watched.isNull()) << "the widgets went once the handler had returned";
}

TEST_F(ScrollBarTest, WheelOverTheClientScrollsByLines) {
    setBar(5, 1, 50);
    QWidget* clientWidget = pm::widgetOf(client);
    const QPointF at(10, 10);
    // An angle of -120 is one notch of an ordinary wheel turned towards the user. The event goes
    // to the client's widget, not to the bar.
    QWheelEvent down(at, clientWidget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent returns only after the event is handled, so the notices can be read straight away.
    QApplication::sendEvent(clientWidget, &down);
    const auto scrolls = ReceivedScrolls();
    // One notch gives three separate line commands, not one command with a larger step.
    ASSERT_EQ(scrolls.size(), 3u);
    for (const Scroll& s : scrolls) EXPECT_EQ(s.command, SB_LINEDOWN);
    // Wheel notices are requests like the others: unanswered, they leave the bar at 5.
    expectAt(5);
}

}  // namespace
