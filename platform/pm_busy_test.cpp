// A command that keeps the line busy: the windows are painted meanwhile, and
// input, sizes and close requests reach the procedures only after it, once.
#include "platform/pm_busy.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <array>
#include <chrono>
#include <thread>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr USHORT kExit = 1400;
// F3 becomes a WM_COMMAND with kExit, which lets a test follow a key press through to the client
// procedure.
constexpr std::array<AccelTemplate, 1> kAccels = {{{AF_VIRTUALKEY, VK_F3, kExit}}};
const ResourceModule kModule{{}, kAccels, {}, {}, {}, {}};

// Raised and lowered by RunCommand and copied into each Seen, which is how the tests tell messages
// that came during a command from those that came after it.
bool g_inCommand = false;

// Keeps what Received() does not: whether the command was running, and the client's size at that
// moment, so that a paint can be matched to the size it was made for.
struct Seen {
    ULONG msg;
    bool duringCommand;
    LONG width;  // the client's size when the message came
    LONG height;
};
std::vector<Seen> g_seen;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Received().push_back({hwnd, msg, mp1, mp2});
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    // Recorded on arrival, before any handling, so the order of g_seen is the order in which
    // messages entered the procedure.
    g_seen.push_back({msg, g_inCommand, r.xRight, r.yTop});
    if (msg == WM_PAINT) return 0;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What a command on the line does: it waits in short steps and lets the layer
// serve painting between them, as the link does while it reads.
void RunCommand(int steps, const std::function<void(int)>& atStep = {}) {
    g_inCommand = true;
    for (int i = 0; i < steps; ++i) {
        // Runs before the wait, so that a timer started or an area invalidated in a step can be
        // served by the wait of that same step.
        if (atStep) atStep(i);
        PmWaitBusy();
        std::this_thread::sleep_for(5ms);
    }
    // Lowered before PmEndBusy, so whatever that call might let through counts as coming after the
    // command.
    g_inCommand = false;
    PmEndBusy();
}

std::vector<ULONG> SeenDuringCommand() {
    std::vector<ULONG> out;
    for (const Seen& s : g_seen)
        if (s.duringCommand) out.push_back(s.msg);
    return out;
}

class BusyTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        g_seen.clear();
        WinSetProgramModule(&kModule);
        // CS_SIZEREDRAW makes a change of size invalidate the whole client, which the test of the
        // grown window relies on to get a paint.
        ASSERT_TRUE(WinRegisterClass(hab, "BusyTest", ClientProc, CS_SIZEREDRAW, 4));
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL | FCF_ACCELTABLE;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "BusyTest", "Busy test", 0,
                                   NULLHANDLE, 1, &client);
        ASSERT_NE(frame, nullptr);
        window = dynamic_cast<QMainWindow*>(pm::widgetOf(frame));
        // The window must be on screen to be painted and active to take keys, so both are waited
        // for before a test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        bar = WinWindowFromID(frame, FID_VERTSCROLL);
        // Position 5 in a range of 1 to 50 leaves the thumb room to move, so a click on the arrow
        // has an effect to report.
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMLONG(5), MPFROM2LONG(1, 50));
        // Serves what creating and showing the window left behind, then forgets it, so that the
        // tests see only the messages they cause.
        PmProcessPending();
        Received().clear();
        g_seen.clear();
    }
    void TearDown() override {
        g_inCommand = false;
        LayerTest::TearDown();
    }
    // Where the current style puts the line-down arrow, in the scroll bar's own coordinates. The
    // option is filled by hand because QScrollBar's initStyleOption is protected. A style without
    // such an arrow may give an empty rectangle, so the caller checks for that.
    QRect arrowDown() {
        auto* scroll = dynamic_cast<QScrollBar*>(pm::widgetOf(bar));
        QStyleOptionSlider option;
        option.initFrom(scroll);
        option.orientation = Qt::Vertical;
        option.minimum = scroll->minimum();
        option.maximum = scroll->maximum();
        option.sliderPosition = scroll->sliderPosition();
        option.sliderValue = scroll->value();
        option.pageStep = scroll->pageStep();
        option.singleStep = scroll->singleStep();
        return scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                               QStyle::SC_ScrollBarAddLine, scroll);
    }
    HWND frame = nullptr;
    HWND client = nullptr;
    HWND bar = nullptr;
    QMainWindow* window = nullptr;
};

TEST_F(BusyTest, InputAndCloseDuringACommandAreHandledAfterItOnceInTheirOrder) {
    // The worst case: input that Qt delivers while the command waits (a real
    // desktop's keys and clicks stay queued inside Qt until it is over).
    bool delivered = false;
    const QRect down = arrowDown();
    ASSERT_FALSE(down.isEmpty());
    // A timer is not user input, so PmWaitBusy's event pass runs it. QTest and close() then hand
    // their events straight to the widgets, past the exclusion of user input, which leaves
    // pm::holdWhileBusy to keep the resulting messages from the procedure.
    QTimer::singleShot(0, [&] {
        delivered = g_inCommand;
        QTest::keyClick(pm::widgetOf(client), Qt::Key_F3);
        QTest::mouseClick(pm::widgetOf(bar), Qt::LeftButton, {}, down.center());
        window->close();  // the title bar's close button
    });
    RunCommand(10);
    ASSERT_TRUE(delivered) << "the input must have come while the command ran";
    for (ULONG msg : SeenDuringCommand())
        EXPECT_EQ(msg, WM_PAINT) << "only painting enters during a command";

    EXPECT_FALSE(PmProcessPending()) << "the close request, served after, asks the program to quit";
    std::vector<ULONG> after;
    for (const Seen& s : g_seen)
        if (!s.duringCommand && s.msg != WM_PAINT) after.push_back(s.msg);
    // Comparing the whole list catches a message that was lost, doubled or moved; paints are left
    // out because their number is not fixed.
    EXPECT_EQ(after, (std::vector<ULONG>{WM_COMMAND, WM_VSCROLL, WM_CLOSE}));
    EXPECT_EQ(ReceivedCommands(),
              (std::vector<std::pair<USHORT, USHORT>>{{kExit, CMDSRC_ACCELERATOR}}));
    for (const auto& m : Received())
        if (m.msg == WM_VSCROLL) {
            // Shows that the click hit the arrow and that the notice kept its parameters while it
            // waited in the queue.
            EXPECT_EQ(SCROLLCMDFROMMP(m.mp2), SB_LINEDOWN);
        }
    EXPECT_TRUE(window->isVisible()) << "closing is the program's decision, not the layer's";
}

TEST_F(BusyTest, WindowIsPaintedDuringACommandWhenGrownOrInvalidated) {
    RECTL before{};
    WinQueryWindowRect(client, &before);
    const QSize grown = window->size() + QSize(120, 90);
    std::size_t invalidatedAt = 0;
    // The resize at step 2 and the invalidation at step 12 lie ten waits apart, which gives the
    // first paint time to finish before the second is asked for.
    RunCommand(20, [&](int step) {
        // The desktop grows the window while the command waits.
        if (step == 2) QTimer::singleShot(0, [&] { window->resize(grown); });
        if (step == 12) {
            // An index into g_seen: the later search starts here, so paints recorded before the
            // invalidation cannot satisfy it.
            invalidatedAt = g_seen.size();
            WinInvalidateRect(client, nullptr, false);  // as a new log line does
        }
    });
    ASSERT_EQ(window->size(), grown);
    const auto paintedAtSize = [&](std::size_t from, LONG width, LONG height) {
        for (std::size_t i = from; i < g_seen.size(); ++i)
            if (g_seen[i].msg == WM_PAINT && g_seen[i].duringCommand && g_seen[i].width == width &&
                g_seen[i].height == height)
                return true;
        return false;
    };
    // The frame's growth goes wholly to the client, since the bars around it keep their thickness.
    // The rectangle's origin is at the bottom left, so yTop is the height.
    const LONG width = before.xRight + 120, height = before.yTop + 90;
    EXPECT_TRUE(paintedAtSize(0, width, height))
        << "the grown window is painted before the command ends";
    EXPECT_TRUE(paintedAtSize(invalidatedAt, width, height))
        << "an invalidated window is painted before the command ends";
    for (ULONG msg : SeenDuringCommand()) EXPECT_EQ(msg, WM_PAINT);

    PmProcessPending();
    const auto sizes = ReceivedIds(WM_SIZE);
    ASSERT_FALSE(sizes.empty()) << "the size notice comes after the command";
    // Several size notices may have been held, each with the size of its moment; the last one has
    // to carry the final size.
    const MPARAM last = [&] {
        MPARAM mp2 = 0;
        for (const auto& m : Received())
            if (m.msg == WM_SIZE) mp2 = m.mp2;
        return mp2;
    }();
    EXPECT_EQ(SHORT1FROMMP(last), width);
    EXPECT_EQ(SHORT2FROMMP(last), height);
}

TEST_F(BusyTest, BusyPointerAndProgressLastOnlyAsLongAsTheCommand) {
    const QString title = window->windowTitle();
    const QSize clientSize = pm::widgetOf(client)->size();
    bool pointerWasBusy = false;
    QString shown;
    RunCommand(10, [&](int step) {
        // At step 0 no PmWaitBusy has run yet, so the busy pointer is not set; from step 1 on it
        // is.
        if (step == 0) return;
        pointerWasBusy = QApplication::overrideCursor() != nullptr &&
                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        PmShowProgress(frame, "Event 3 of 128", 3, 128);
        if (step == 9) {
            auto* line = window->findChild<QStatusBar*>();
            // The first label found is the progress text, which progressLineOf makes before the
            // note's.
            if (line != nullptr && line->isVisible() && line->findChild<QLabel*>() != nullptr)
                shown = line->findChild<QLabel*>()->text();
        }
    });
    EXPECT_TRUE(pointerWasBusy);
    EXPECT_EQ(shown.toStdString(), "Event 3 of 128");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr)
        << "the pointer is back once the command is over";
    PmProcessPending();
    auto* line = window->findChild<QStatusBar*>();
    EXPECT_TRUE(line == nullptr || !line->isVisible());
    EXPECT_EQ(window->windowTitle(), title);
    // The status line takes height from the client while it shows, and hiding it has to give that
    // height back.
    EXPECT_EQ(pm::widgetOf(client)->size(), clientSize);
    EXPECT_FALSE(PmBusy());
}

// The frame's note shares the status line with the progress: the progress
// while a command shows it, the note before and after.
TEST_F(BusyTest, FrameNoteGivesWayToProgressAndComesBack) {
    EXPECT_EQ(PmFrameNote(frame), "");
    PmSetFrameNote(frame, "");  // nothing to say: no status line appears
    EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
    PmSetFrameNote(frame, "New lines below");
    EXPECT_EQ(PmFrameNote(frame), "New lines below");
    EXPECT_EQ(PmProgressText(frame), "");
    // Starts as a text no note has, so that an empty string afterwards proves step 2 really read
    // it.
    std::string noteDuring = "?";
    RunCommand(3, [&](int step) {
        PmShowProgress(frame, "Event 3 of 128", 3, 128);
        // Set while progress is showing, so the text is only stored: step 2 still reads no note,
        // and PmEndBusy brings this one up in place of "New lines below".
        if (step == 1) PmSetFrameNote(frame, "Later note");
        if (step == 2) noteDuring = PmFrameNote(frame);
    });
    EXPECT_EQ(noteDuring, "");
    EXPECT_EQ(PmProgressText(frame), "");
    EXPECT_EQ(PmFrameNote(frame), "Later note");
    PmSetFrameNote(frame, "");
    EXPECT_EQ(PmFrameNote(frame), "");
    auto* line = window->findChild<QStatusBar*>();
    ASSERT_NE(line, nullptr);
    // Once made, the status line is kept for the next note or command and merely hidden.
    EXPECT_TRUE(line->isHidden());
}

TEST_F(BusyTest, ALoopThatWaitsForTheUserEndsACommandThatDidNotSaySo) {
    // Begins a command and leaves out PmEndBusy on purpose; the message loop below has to end it.
    PmWaitBusy();
    ASSERT_TRUE(PmBusy());
    // The delay lets WinGetMsg run out of messages and start a real wait before the command
    // arrives; a message posted at once could be fetched without one.
    QTimer::singleShot(20, [this] { WinPostMsg(client, WM_COMMAND, MPFROMSHORT(kExit), 0); });
    QMSG m;
    // Notices the command's wait posted (a late size) come first, without a wait.
    while (WinGetMsg(hab, &m, nullptr, 0, 0) && m.msg != WM_COMMAND) WinDispatchMsg(hab, &m);
    EXPECT_EQ(m.msg, WM_COMMAND);
    EXPECT_FALSE(PmBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
