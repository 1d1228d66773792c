// The standard frame: creation order, title, menu and accelerators built from
// a resource module, closing and destruction.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <array>

#include "platform/pm_internal.h"
#include "platform/pm_test_support.h"

namespace {

// Builds standard frames through the window API and checks both what the API reports and the Qt
// widgets underneath. The fixture registers a client class whose procedure records each message it
// gets, and create() makes a frame from the constant menu, accelerator and icon tables below. What
// can be seen only while WM_CREATE runs is handed out through a file-level record, which the
// fixture resets before each test. Commands travel through the message queue, so the tests that
// press command keys pump it with PmProcessPending before they compare.
constexpr USHORT kSub = MIS_TEXT | MIS_SUBMENU;

// The first number is the nesting level, and an item belongs to the nearest row above it that is
// one level lower: CP290 at level 2 sits in the cascade at level 1, which sits in Query at level
// 0. Row order therefore matters.
constexpr std::array<MenuItemTemplate, 11> kMenu = {{
    {0, "~File", 1000, kSub, 0},
    {1, "~Open", 1100, MIS_TEXT, 0},
    {1, "", 65535, MIS_SEPARATOR, MIA_DISABLED},
    {1, "E~xit\tF3", 1400, MIS_TEXT, 0},
    {0, "Query", 4000, kSub, 0},
    {1, "Base house & comm port", 4300, kSub, 0},
    {2, "CP290", 4310, MIS_TEXT, 0},
    {2, "Profile", 4320, MIS_TEXT, 0},
    {1, "Time", 4100, MIS_TEXT, 0},
    {1, "Locked", 4400, MIS_TEXT, MIA_DISABLED},
    {0, "~Help", 9000, kSub, 0},
}};

// Two keys may give one command, as F7 and PageUp both give 3. Commands 3 and 4 have no menu row,
// so only an accelerator can raise them.
constexpr std::array<AccelTemplate, 8> kAccels = {{
    {AF_VIRTUALKEY, VK_F3, 1400},
    {AF_VIRTUALKEY, VK_F7, 3},
    {AF_VIRTUALKEY, VK_PAGEUP, 3},
    {AF_VIRTUALKEY, VK_F8, 4},
    {AF_VIRTUALKEY, VK_PAGEDOWN, 4},
    {AF_CHAR | AF_CONTROL, 'h', 9000},
    {AF_CHAR | AF_CONTROL, 'o', 1100},
    {AF_CHAR | AF_CONTROL, 'x', 1400},
}};

// An XPM image: 4 by 4 pixels, 2 colours, 1 character per pixel. That makes one header string, two
// colours and four pixel rows, the 7 entries of the array.
constexpr std::array<const char*, 7> kIcon = {
    "4 4 2 1", ". c None", "k c #000000", "k..k", ".kk.", ".kk.", "k..k",
};

// The icon's id 1 is the same number that create() passes as the resource id.
const ResourceModule kModule{kMenu, kAccels, {}, {}, {}, IconTemplate{1, kIcon}};

// The vertical scroll bar is asked for but no horizontal one, which a test below counts on.
constexpr ULONG kAllFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                 FCF_MINMAX | FCF_VERTSCROLL | FCF_SHELLPOSITION | FCF_TASKLIST |
                                 FCF_ICON | FCF_ACCELTABLE;

// What the client procedure saw while WM_CREATE ran.
struct CreateView {
    HWND parent = nullptr;
    HWND scrollBar = nullptr;
    HWND titleBar = nullptr;
    // An input, unlike the fields above: a test sets it after SetUp and before create() to make
    // WM_CREATE fail.
    bool refuse = false;
};
// The registered procedure is a plain function and cannot reach the fixture, so the two share this
// variable.
CreateView g_create;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Recorded before anything is done, so messages caused by the calls below come after it in the
    // list and a refused WM_CREATE is still recorded.
    Received().push_back({hwnd, msg, mp1, mp2});
    if (msg == WM_CREATE) {
        g_create.parent = WinQueryWindow(hwnd, QW_PARENT);
        g_create.scrollBar = WinWindowFromID(g_create.parent, FID_VERTSCROLL);
        g_create.titleBar = WinWindowFromID(g_create.parent, FID_TITLEBAR);
        // create() passes an empty title, so this text in the frame or the Qt window can only have
        // come through the title bar handle.
        WinSetWindowText(g_create.titleBar, "Mivra - untitled.tmr");
        // A nonzero answer to WM_CREATE refuses the window.
        return g_create.refuse ? 1 : 0;
    }
    if (msg == WM_PAINT) return 0;  // painted elsewhere; here only recorded
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FrameTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        g_create = CreateView{};
        WinSetProgramModule(&kModule);
        // The last argument gives each window 4 bytes of window words, the limit that the window
        // word test probes.
        ASSERT_TRUE(WinRegisterClass(hab, "FrameTest", ClientProc, CS_SIZEREDRAW, 4));
    }
    HWND create(ULONG frameStyle = WS_VISIBLE) {
        // The API takes a pointer to flags it may change, so each call passes its own copy of the
        // constant.
        ULONG flags = kAllFrameFlags;
        return WinCreateStdWindow(HWND_DESKTOP, frameStyle, &flags, "FrameTest", "", 0, NULLHANDLE,
                                  1, &client);
    }
    QMainWindow* frameWidget(HWND frame) { return dynamic_cast<QMainWindow*>(pm::widgetOf(frame)); }
    // Activation is asynchronous, so keys may be sent only after the wait succeeds. The function
    // must return void for ASSERT_TRUE to compile.
    void activate(HWND frame) {
        QWidget* w = pm::widgetOf(frame);
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    HWND client = nullptr;
};

TEST_F(FrameTest, CreateRunsInsideWithTheFrameChildrenReachable) {
    HWND frame = create();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(ReceivedIds(WM_CREATE).size(), 1u);
    EXPECT_EQ(Received().front().msg, WM_CREATE) << "WM_CREATE comes before any other message";
    EXPECT_EQ(g_create.parent, frame);
    // The handles found during WM_CREATE must be the ones found afterwards, so a client may keep
    // what it looks up there.
    EXPECT_EQ(g_create.scrollBar, WinWindowFromID(frame, FID_VERTSCROLL));
    EXPECT_NE(g_create.scrollBar, nullptr);
    EXPECT_EQ(g_create.titleBar, WinWindowFromID(frame, FID_TITLEBAR));
    EXPECT_NE(g_create.titleBar, nullptr);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindowText(frame), "Mivra - untitled.tmr");
    EXPECT_EQ(frameWidget(frame)->windowTitle().toStdString(), "Mivra - untitled.tmr");
    EXPECT_TRUE(frameWidget(frame)->isVisible());
    EXPECT_FALSE(frameWidget(frame)->windowIcon().isNull());
}

TEST_F(FrameTest, HiddenWithoutVisibleStyleAndNoHorizontalBar) {
    HWND frame = create(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frameWidget(frame)->isVisible());
    // findChildren searches all depths, so the one match is the vertical bar and no other is
    // hidden deeper in the frame.
    EXPECT_EQ(frameWidget(frame)->findChildren<QScrollBar*>().size(), 1);
}

TEST_F(FrameTest, RefusedCreationGivesNoWindow) {
    g_create.refuse = true;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(client, nullptr);
    // The client that refused still gets one WM_DESTROY, even though no handle ever reached the
    // caller.
    EXPECT_EQ(ReceivedIds(WM_DESTROY).size(), 1u);
}

TEST_F(FrameTest, MenuIsBuiltFromTheTemplate) {
    HWND frame = create();
    struct Row {
        const char* text;
        USHORT id;
        int level;
        bool separator;
    };
    // The tilde becomes Qt's mnemonic mark &, and a literal & is doubled so that Qt shows it
    // instead of underlining the next letter: "house & comm" becomes "house && comm". The tab
    // before F3 stays.
    const std::vector<Row> expected = {
        {"&File", 1000, 0, false}, {"&Open", 1100, 1, false},
        {"", 65535, 1, true},      {"E&xit\tF3", 1400, 1, false},
        {"Query", 4000, 0, false}, {"Base house && comm port", 4300, 1, false},
        {"CP290", 4310, 2, false}, {"Profile", 4320, 2, false},
        {"Time", 4100, 1, false},  {"Locked", 4400, 1, false},
        {"&Help", 9000, 0, false},
    };
    const auto items = PmMenuItems(frame);
    // The loop indexes both lists by the size of one, so the test must stop here if they differ.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].text, expected[i].text);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].level, expected[i].level);
        EXPECT_EQ(items[i].separator, expected[i].separator);
    }
}

TEST_F(FrameTest, MenuItemsPostCommandsFromTheMenu) {
    HWND frame = create();
    PmChooseMenuItem(frame, 1100);
    PmChooseMenuItem(frame, 4310);  // a cascade item
    PmChooseMenuItem(frame, 4400);  // disabled: nothing
    using C = std::pair<USHORT, USHORT>;
    // Two entries for three choices: the disabled item leaves no command behind.
    EXPECT_EQ(ReceivedCommands(), (std::vector<C>{{1100, CMDSRC_MENU}, {4310, CMDSRC_MENU}}));
    for (const auto& m : Received()) {
        if (m.msg == WM_COMMAND) {
            EXPECT_EQ(m.hwnd, client);
        }
    }
}

TEST_F(FrameTest, AcceleratorsAreBuiltFromTheTable) {
    HWND frame = create();
    std::vector<std::pair<std::string, USHORT>> shortcuts;
    for (const auto& s : PmShortcuts(frame)) shortcuts.emplace_back(s.keys, s.command);
    // The order is that of the table, and the lower-case letters there come out as capitals, 'h'
    // as Ctrl+H.
    const std::vector<std::pair<std::string, USHORT>> expected = {
        {"F3", 1400},  {"F7", 3},        {"PgUp", 3},      {"F8", 4},
        {"PgDown", 4}, {"Ctrl+H", 9000}, {"Ctrl+O", 1100}, {"Ctrl+X", 1400},
    };
    EXPECT_EQ(shortcuts, expected);
    // A command with no menu entry is chosen through its accelerator.
    PmChooseMenuItem(frame, 3);
    using C = std::pair<USHORT, USHORT>;
    EXPECT_EQ(ReceivedCommands(), (std::vector<C>{{3, CMDSRC_ACCELERATOR}}));
}

TEST_F(FrameTest, KeysReachTheClientAsCommandsWhereverTheFocusIs) {
    HWND frame = create();
    activate(frame);
    HWND bar = WinWindowFromID(frame, FID_VERTSCROLL);
    // Position 5 in a range of 1 to 50 has room on both sides, so a key that scrolled either way
    // would change the position read at the end.
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMLONG(5), MPFROM2LONG(1, 50));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        USHORT command;
    };
    const std::vector<Key> keys = {
        {Qt::Key_F3, Qt::NoModifier, 1400},     {Qt::Key_F7, Qt::NoModifier, 3},
        {Qt::Key_PageUp, Qt::NoModifier, 3},    {Qt::Key_F8, Qt::NoModifier, 4},
        {Qt::Key_PageDown, Qt::NoModifier, 4},  {Qt::Key_H, Qt::ControlModifier, 9000},
        {Qt::Key_O, Qt::ControlModifier, 1100}, {Qt::Key_X, Qt::ControlModifier, 1400},
    };
    // The scroll bar is the harder target, because PageUp and PageDown mean scrolling to it unless
    // the accelerators take them first.
    QWidget* focusTargets[] = {pm::widgetOf(client), pm::widgetOf(bar)};
    for (QWidget* target : focusTargets) {
        // Each round is compared with the full list of keys, so the commands of the round before
        // must go.
        Received().clear();
        for (const Key& k : keys) QTest::keyClick(target, k.key, k.mods);
        PmProcessPending();
        std::vector<std::pair<USHORT, USHORT>> expected;
        for (const Key& k : keys) expected.emplace_back(k.command, CMDSRC_ACCELERATOR);
        EXPECT_EQ(ReceivedCommands(), expected);
        EXPECT_TRUE(ReceivedIds(WM_VSCROLL).empty()) << "the keys are commands, not scrolling";
    }
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)), 5);
}

// F10 opens the first pull-down on its first item; the arrows and Enter go on
// from there, as they do in a menu opened with the mouse.
TEST_F(FrameTest, F10OpensTheMenuBarForTheKeyboard) {
    HWND frame = create();
    activate(frame);
    QTest::keyClick(pm::widgetOf(client), Qt::Key_F10);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr) << "no pull-down opened";
    EXPECT_EQ(file->title().toStdString(), "&File");
    ASSERT_NE(file->activeAction(), nullptr);
    EXPECT_EQ(file->activeAction()->text().toStdString(), "&Open");

    // Open has no cascade, so Right moves on to the neighbouring pull-down and the active popup
    // becomes another menu.
    QTest::keyClick(file, Qt::Key_Right);
    auto* query = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->title().toStdString(), "Query");
    QTest::keyClick(query, Qt::Key_Down);  // past the cascade to Time
    QTest::keyClick(query, Qt::Key_Return);
    PmProcessPending();
    using C = std::pair<USHORT, USHORT>;
    EXPECT_EQ(ReceivedCommands(), (std::vector<C>{{4100, CMDSRC_MENU}}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(FrameTest, CloseAsksTheProcedureAndItsDefaultQuits) {
    HWND frame = create();
    frameWidget(frame)->close();
    // The Qt close request is turned into a posted WM_CLOSE, so the frame stays until the client
    // has decided.
    EXPECT_TRUE(frameWidget(frame)->isVisible()) << "Qt must not close the frame";
    QMSG qmsg;
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, nullptr, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_CLOSE);
    EXPECT_EQ(qmsg.hwnd, client);
    WinDispatchMsg(hab, &qmsg);
    // Dispatching WM_CLOSE led the default procedure to post WM_QUIT. WinGetMsg returns false for
    // that message but still fills in qmsg.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, nullptr, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    // The default answer ends the message loop only; the window itself lives on.
    EXPECT_TRUE(pm::isWindow(frame));
}

TEST_F(FrameTest, DestroySendsWmDestroyToTheClientAndEndsTheHandles) {
    HWND frame = create();
    HWND bar = WinWindowFromID(frame, FID_VERTSCROLL);
    // Left in the queue on purpose, so that a message is still waiting when its window is
    // destroyed.
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(1), 0);
    ASSERT_TRUE(WinDestroyWindow(frame));
    EXPECT_EQ(ReceivedIds(WM_DESTROY).size(), 1u);
    EXPECT_EQ(Received().back().hwnd, client);
    EXPECT_FALSE(pm::isWindow(frame));
    EXPECT_FALSE(pm::isWindow(client));
    EXPECT_FALSE(pm::isWindow(bar));
    // A handle that has ended gives 0, and destroying it again reports false.
    EXPECT_EQ(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0), 0u);
    EXPECT_FALSE(WinDestroyWindow(frame));
    // The message posted before the end is not delivered to a window that is gone.
    Received().clear();
    EXPECT_TRUE(PmProcessPending());
    EXPECT_TRUE(Received().empty());
}

TEST_F(FrameTest, WindowWordsHoldThePointerOfTheClass) {
    create();
    int record = 0;
    EXPECT_EQ(WinQueryWindowPtr(client, QWL_USER), nullptr);
    EXPECT_TRUE(WinSetWindowPtr(client, QWL_USER, &record));
    EXPECT_EQ(WinQueryWindowPtr(client, QWL_USER), &record);
    // Offset 4 starts just past the 4 bytes registered and -4 lies before them, so both are
    // refused.
    EXPECT_FALSE(WinSetWindowPtr(client, 4, &record)) << "the class has 4 bytes only";
    EXPECT_FALSE(WinSetWindowPtr(client, -4, &record));
}

TEST_F(FrameTest, F1TellsTheAssociatedHelpInstanceWhereTheUserIs) {
    HWND frame = create();
    activate(frame);
    std::vector<pm::HelpRequest> requests;
    // The procedure holds a reference to requests, which must therefore outlive this window.
    HWND help =
        pm::createInternalWindow(nullptr, 0, [&requests](HWND, ULONG msg, MPARAM mp1, MPARAM) {
            // Copied while the message is handled, so the checks do not depend on how long the
            // sender keeps its object.
            if (msg == WM_HELP) requests.push_back(*PVOIDFROMMP<const pm::HelpRequest>(mp1));
            return MRESULT{0};
        });
    QTest::keyClick(pm::widgetOf(client), Qt::Key_F1);
    EXPECT_TRUE(requests.empty()) << "no help instance yet";
    pm::setHelpInstance(frame, help);
    EXPECT_EQ(pm::helpInstanceOf(frame), help);
    QTest::keyClick(pm::widgetOf(client), Qt::Key_F1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, frame);
    EXPECT_EQ(requests[0].windowId, FID_CLIENT);
    EXPECT_EQ(requests[0].focus, client);
    EXPECT_EQ(requests[0].focusId, FID_CLIENT);
    WinDestroyWindow(help);
    EXPECT_EQ(pm::helpInstanceOf(frame), nullptr) << "the association goes with the instance";
}

TEST_F(FrameTest, UnknownClassGivesNoWindow) {
    ULONG flags = kAllFrameFlags;
    EXPECT_EQ(
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "NoSuchClass", "", 0, NULLHANDLE, 1, &client),
        nullptr);
    // The output handle is null as well, so a caller can test either one.
    EXPECT_EQ(client, nullptr);
}

}  // namespace
