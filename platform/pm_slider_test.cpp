// Sliders: increments, tick sizes, scale texts under the ticks, arm position
// and change notices.
#include <QImage>
#include <QSlider>
#include <QTest>

#include "platform/pm_internal.h"
#include "platform/pm_test_dialogs.h"

namespace {

using namespace testdlg;

// Drives the slider of the test dialog through window messages and compares the answers with the
// Qt widget behind it. Each test starts from a freshly loaded editor dialog whose template gives
// the slider 11 increments, and the message record is emptied after loading so that it holds just
// what the test causes. Scale texts are checked both by query and by what gets painted, user moves
// by key presses and the WM_CONTROL messages the dialog procedure recorded.
class SliderTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        dlg = load(kEditor);
        ASSERT_NE(dlg, nullptr);
        hwnd = WinWindowFromID(dlg, kSlider);
        box = pm::widgetOf(hwnd);
        // The window's widget is a box around the real QSlider, so the slider has to be looked up
        // as its child.
        slider = box->findChild<QSlider*>();
        ASSERT_NE(slider, nullptr);
        Received().clear();
    }
    MRESULT send(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(hwnd, msg, mp1, mp2); }
    USHORT arm() {
        return SHORT1FROMMR(
            send(SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
    }
    // Whether anything dark is drawn below the slider itself, where scale texts go.
    bool inkBelowSlider() {
        const QImage image = box->grab().toImage();
        for (int y = slider->geometry().bottom() + 1; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    }
    HWND dlg = nullptr;
    HWND hwnd = nullptr;
    QWidget* box = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(SliderTest, HasOnePositionPerIncrementWithTicks) {
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_NE(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(arm(), 0);
}

TEST_F(SliderTest, TickSizesAreRemembered) {
    EXPECT_TRUE(send(SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 5), 0));
    EXPECT_TRUE(send(SLM_SETTICKSIZE, MPFROM2SHORT(3, 7), 0));
    EXPECT_FALSE(send(SLM_SETTICKSIZE, MPFROM2SHORT(11, 7), 0)) << "no tick 11";
    const std::pair<USHORT, MRESULT> cases[] = {{0, 5}, {3, 7}, {4, 5}, {10, 5}};
    for (const auto& [tick, size] : cases)
        EXPECT_EQ(send(SLM_QUERYTICKSIZE, MPFROMSHORT(tick), 0), size) << tick;
    // Tick 3 had its own size 7; the common size has to replace it, not just serve as a fallback.
    send(SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 2), 0);
    EXPECT_EQ(send(SLM_QUERYTICKSIZE, MPFROMSHORT(3), 0), 2u) << "all ticks means all";
}

TEST_F(SliderTest, ScaleTextsAreKeptAndDrawn) {
    // Shows that the strip starts out blank, so the ink found at the end comes from the texts.
    EXPECT_FALSE(inkBelowSlider());
    const std::pair<USHORT, const char*> scale[] = {{0, "0"}, {5, "5"}, {10, "10"}};
    for (const auto& [tick, text] : scale)
        EXPECT_TRUE(send(SLM_SETSCALETEXT, MPFROMSHORT(tick), MPFROMP(text)));
    for (const auto& [tick, text] : scale) {
        const char* kept = PVOIDFROMMP<const char>(send(SLM_QUERYSCALETEXT, MPFROMSHORT(tick), 0));
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept, text);
    }
    EXPECT_EQ(send(SLM_QUERYSCALETEXT, MPFROMSHORT(1), 0), 0u);
    EXPECT_TRUE(inkBelowSlider());
}

TEST_F(SliderTest, ArmPositionIsSetAndReadInIncrements) {
    // 15 and -1 lie outside 0 to 10 and stop at the nearer end, yet the message still reports
    // success.
    const std::pair<LONG, USHORT> cases[] = {{7, 7}, {0, 0}, {10, 10}, {15, 10}, {-1, 0}};
    for (const auto& [asked, expected] : cases) {
        EXPECT_TRUE(send(SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                         MPFROMLONG(asked)));
        EXPECT_EQ(arm(), expected) << asked;
        EXPECT_EQ(slider->value(), expected);
    }
}

TEST_F(SliderTest, UserMovesAreAnnouncedToTheDialog) {
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(arm(), 2);
    std::vector<LONG> positions;
    for (const auto& m : Received()) {
        if (m.msg == WM_CONTROL && SHORT1FROMMP(m.mp1) == kSlider &&
            SHORT2FROMMP(m.mp1) == SLN_CHANGE)
            positions.push_back(LONGFROMMP(m.mp2));
    }
    // One step per key press from 0: both positions arrive in order, with nothing repeated.
    EXPECT_EQ(positions, (std::vector<LONG>{1, 2}));
}

}  // namespace
