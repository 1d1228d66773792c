// Painting the client: rows drawn from the top in the layer's lower-left
// coordinates, what the records keep, merged invalidations and size changes.
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

// The lines the test procedure draws, one a row from the top, as the log view does.
std::vector<std::string> g_lines;
// The update rectangle of the latest WM_PAINT, in the layer's coordinates. It is shared by every
// window of the test class, so it belongs to whichever painted last.
RECTL g_paintRect;
FONTMETRICS g_metrics;

// Paints as a client would: clear the whole window, ask for the line height, then draw rows
// downwards from the top edge. Because y grows upwards, moving down a row subtracts the height
// from both yTop and yBottom. The metrics must be read before the first row is placed.
MRESULT PaintProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Received().push_back({hwnd, msg, mp1, mp2});
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &g_paintRect);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, CLR_WHITE);
    GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &g_metrics);
    const LONG rowHeight = g_metrics.lMaxBaselineExt;
    RECTL row = all;
    row.yBottom = row.yTop - rowHeight;
    for (const std::string& line : g_lines) {
        WinDrawText(hps, -1, line.c_str(), &row, 0, 0, DT_LEFT | DT_TOP | DT_TEXTATTRS);
        row.yTop -= rowHeight;
        row.yBottom -= rowHeight;
        // Stops before a row that would be cut off at the bottom. With a height of 200 and rows of
        // 15, the 13th row has its bottom at 5 and the next would be at -10, so 13 rows are drawn,
        // which is 200 / 15 rounded down.
        if (row.yBottom < 0) break;
    }
    WinEndPaint(hps);
    return 0;
}

std::size_t PaintCount() {
    return ReceivedIds(WM_PAINT).size();
}

// A pixel darker than middle grey counts as ink, which finds black text on the white fill and
// passes over faint smoothing at the edges of letters.
bool RowHasInk(const QImage& image, int y) {
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

// Gives each test a visible frame whose client is exactly 300 by 200. The pending pass lets the
// messages from creating and sizing the windows arrive before the record is cleared, so paint
// counts start from zero.
class PaintTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        g_lines.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "PaintTest", PaintProc, CS_SIZEREDRAW, 4));
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "PaintTest", "", 0, NULLHANDLE,
                                   0, &client);
        ASSERT_NE(frame, nullptr);
        widget = pm::widgetOf(client);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pm::widgetOf(frame)));
        ASSERT_TRUE(WinSetWindowPos(client, 0, 0, 300, 200));
        PmProcessPending();
        ASSERT_EQ(widget->size(), QSize(300, 200));
        Received().clear();
    }
    // Matches lMaxBaselineExt in PaintProc, because WinBeginPaint sets the painter's font to the
    // widget's.
    int rowHeight() const { return QFontMetrics(widget->font()).lineSpacing(); }
    HWND frame = nullptr;
    HWND client = nullptr;
    QWidget* widget = nullptr;
};

TEST_F(PaintTest, RowsAreDrawnFromTheTopAsManyAsFitWhole) {
    for (int i = 1; i <= 100; ++i) g_lines.push_back("line " + std::to_string(i));
    ASSERT_TRUE(WinUpdateWindow(client));
    ASSERT_EQ(PaintCount(), 1u);
    const auto& drawn = PmLastPaint(client);
    const int h = rowHeight();
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(200 / h));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].text, g_lines[i]);
        // The record holds the rectangle as it was passed to WinDrawText, so the first row has
        // yTop 200, not Qt's 0.
        EXPECT_EQ(drawn[i].rect.yTop, 200 - static_cast<LONG>(i) * h);
        EXPECT_EQ(drawn[i].rect.yBottom, drawn[i].rect.yTop - h);
        EXPECT_EQ(drawn[i].rect.xLeft, 0);
        EXPECT_EQ(drawn[i].rect.xRight, 300);
    }
}

TEST_F(PaintTest, ATopRowIsAtTheTopOfTheWindow) {
    g_lines = {"MMMMMMMM"};
    // grab() renders the widget into a pixmap, so this looks at real pixels and not at the
    // records. A row with yTop 200 in a window 200 high must land at Qt's y of 200 - 200 = 0.
    const QImage image = widget->grab().toImage();
    ASSERT_EQ(image.height(), 200);
    const int h = rowHeight();
    bool inkInTopRow = false;
    for (int y = 0; y < h; ++y) inkInTopRow = inkInTopRow || RowHasInk(image, y);
    EXPECT_TRUE(inkInTopRow);
    // Ink below the first row would mean that y was turned round wrongly or that the text was not
    // kept to its rectangle.
    for (int y = h; y < image.height(); ++y) ASSERT_FALSE(RowHasInk(image, y)) << "row " << y;
    EXPECT_EQ(PmLastPaint(client).size(), 1u);
}

TEST_F(PaintTest, MetricsAndSizesComeFromTheClient) {
    WinUpdateWindow(client);
    const QFontMetrics fm(widget->font());
    EXPECT_EQ(g_metrics.lMaxBaselineExt, fm.lineSpacing());
    EXPECT_EQ(g_metrics.lAveCharWidth, fm.averageCharWidth());
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(client, &r));
    EXPECT_EQ(r.xLeft, 0);
    EXPECT_EQ(r.yBottom, 0);
    EXPECT_EQ(r.xRight, 300);
    EXPECT_EQ(r.yTop, 200);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(client, &swp));
    EXPECT_EQ(swp.cx, 300);
    EXPECT_EQ(swp.cy, 200);
}

// WinBeginPaint empties the window's list, so a second paint replaces the first instead of adding
// to it. A window that has drawn no text gives an empty list.
TEST_F(PaintTest, RecordsAreResetByEachPaintAndKeepTheGivenText) {
    g_lines = {"first", "second"};
    WinUpdateWindow(client);
    ASSERT_EQ(PmLastPaint(client).size(), 2u);
    g_lines = {"third"};
    WinUpdateWindow(client);
    ASSERT_EQ(PmLastPaint(client).size(), 1u);
    EXPECT_EQ(PmLastPaint(client)[0].text, "third");
    EXPECT_TRUE(PmLastPaint(frame).empty());
}

TEST_F(PaintTest, PaintSentOutsideAPaintEventStillRecords) {
    g_lines = {"by hand"};
    // No paint event is running here, so WinBeginPaint draws on an offscreen image of the client's
    // size; the coordinates still start from 200.
    EXPECT_EQ(WinSendMsg(client, WM_PAINT, 0, 0), 0u);
    ASSERT_EQ(PmLastPaint(client).size(), 1u);
    EXPECT_EQ(PmLastPaint(client)[0].rect.yTop, 200);
}

TEST_F(PaintTest, DrawTextTakesCountedCharactersAndReportsThem) {
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    ASSERT_NE(hps, nullptr);
    // The order is left, bottom, right, top: a row 20 high whose lower edge is 100 above the
    // bottom of the window.
    RECTL row{0, 100, 300, 120};
    // A count of 4 cuts the text to "line", and a negative count takes it up to the terminating
    // null. The result is the length used.
    EXPECT_EQ(WinDrawText(hps, 4, "line 17\n", &row, 0, 0, DT_LEFT | DT_TOP | DT_TEXTATTRS), 4);
    EXPECT_EQ(WinDrawText(hps, -1, "whole", &row, 0, 0, DT_CENTER), 5);
    EXPECT_TRUE(WinEndPaint(hps));
    // The space is already destroyed, so the old handle is just compared with the open ones and
    // finds no match.
    EXPECT_FALSE(WinEndPaint(hps)) << "a presentation space ends once";
    const auto& drawn = PmLastPaint(client);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "line");
    EXPECT_EQ(drawn[1].text, "whole");
    EXPECT_EQ(drawn[1].rect.yBottom, 100);
}

TEST_F(PaintTest, UpdatePaintsAtOnceEvenBeforeTheDesktopShowsTheWindow) {
    g_lines = {"new"};
    ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL;
    HWND fresh = nullptr;
    ASSERT_NE(WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "PaintTest", "", 0, NULLHANDLE,
                                 0, &fresh),
              nullptr);
    // Discards what creating the window sent, so the count below comes from WinUpdateWindow alone.
    // No events are processed between the two calls.
    Received().clear();
    EXPECT_TRUE(WinUpdateWindow(fresh));
    EXPECT_EQ(PaintCount(), 1u);
    ASSERT_EQ(PmLastPaint(fresh).size(), 1u);
    EXPECT_EQ(PmLastPaint(fresh)[0].text, "new");

    HWND hidden = nullptr;
    ASSERT_NE(
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "PaintTest", "", 0, NULLHANDLE, 0, &hidden),
        nullptr);
    Received().clear();
    EXPECT_TRUE(WinUpdateWindow(hidden));
    EXPECT_EQ(PaintCount(), 0u) << "a hidden window has nothing on screen to paint";
}

TEST_F(PaintTest, InvalidationsMergeIntoOnePaint) {
    for (int i = 0; i < 10; ++i) WinInvalidateRect(client, nullptr, false);
    EXPECT_EQ(PaintCount(), 0u) << "nothing paints before the loop runs";
    // The ten requests have become one paint by the time the pass serves them.
    PmProcessPending();
    EXPECT_EQ(PaintCount(), 1u);
}

TEST_F(PaintTest, ASizeChangeReportsTheSizeAndRepaintsTheWholeClient) {
    g_lines = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"};
    ASSERT_TRUE(WinSetWindowPos(client, 0, 0, 320, 260));
    PmProcessPending();
    // A copy, so the iterator found below refers to a list that later messages cannot change.
    const auto sizes = Received();
    auto it =
        std::find_if(sizes.begin(), sizes.end(), [](const auto& m) { return m.msg == WM_SIZE; });
    ASSERT_NE(it, sizes.end());
    // The first parameter packs the old width and height, the second the new ones.
    EXPECT_EQ(SHORT1FROMMP(it->mp1), 300);
    EXPECT_EQ(SHORT2FROMMP(it->mp1), 200);
    EXPECT_EQ(SHORT1FROMMP(it->mp2), 320);
    EXPECT_EQ(SHORT2FROMMP(it->mp2), 260);
    ASSERT_GE(PaintCount(), 1u);
    // The window class has CS_SIZEREDRAW, so the update rectangle must cover the full 320 by 260,
    // not just the strips that were added.
    EXPECT_EQ(g_paintRect.xLeft, 0);
    EXPECT_EQ(g_paintRect.yBottom, 0);
    EXPECT_EQ(g_paintRect.xRight, 320);
    EXPECT_EQ(g_paintRect.yTop, 260);
    // Either the text or the height is the limit: rows of 15 leave room for 17, so the 16 lines
    // all show, while rows of 20 allow 13.
    EXPECT_EQ(PmLastPaint(client).size(), std::min<std::size_t>(g_lines.size(), 260 / rowHeight()));
}

}  // namespace
