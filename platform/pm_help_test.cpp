// The help manager against real help libraries in a test folder: finding and
// reading the library, the requests and their error codes, links, F1 in a frame
// and in a dialog, and a help window asked for from a modal dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/pm.h"
#include "platform/pm_help_errors.h"
#include "platform/pm_help_testing.h"
#include "platform/pm_internal.h"
#include "platform/pm_testing.h"

namespace {

namespace fs = std::filesystem;

// Runs the help manager on small libraries written to a temporary folder. The fixture makes that
// folder the only one searched, so create() can open a library by its bare name and hand back both
// the instance and the error code. Requests go to the instance as messages or through a window's
// F1 action, and the tests then ask which page is shown, where an empty string means none. F1
// finds its instance through the frame it was associated with, also from dialogs owned by that
// frame's client.
constexpr ULONG DialogWithPage = 700;
constexpr ULONG DialogWithoutPage = 701;
constexpr ULONG QuitButton = 2;

constexpr std::array<ControlTemplate, 1> DialogControls = {{
    {QuitButton, ControlClass::PushButton, "Quit", 10, 5, 40, 14,
     BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
}};
// The two dialogs differ only in id and title, so a difference in the help they get comes from the
// library, which has a page for 700 and none for 701.
constexpr std::array<DialogTemplate, 2> Dialogs = {{
    {DialogWithPage, "Paged", 10, 10, 120, 60, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
     DialogControls},
    {DialogWithoutPage, "Unpaged", 10, 10, 120, 60, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
     DialogControls},
}};

// Mixes CRLF lines, in the notes and the index page, with plain newlines in the rest, so both
// endings are read. One link leads to a page that does not exist, and one page serves two windows,
// the main window and command 1100.
constexpr const char* Library =
    "Notes before the first page are not a page.\r\n"
    "::: index\r\n# Help index\r\nSee [using help](using-help) and [nowhere](no-such-page).\r\n"
    "::: using-help\n# Using help\nPress **F1** in any window.\n"
    "::: main-window main 1100\n# The main window\nThe activity log.\n"
    "::: paged-dialog 700\n# The paged dialog\n";

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class HelpManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program module is registered by address, so it is a member of the fixture and lives
        // until TearDown takes the registration back.
        module.dialogs = Dialogs;
        WinSetProgramModule(&module);
        hab = WinInitialize(0);
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("mivra_pm_help_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder);
        PmSetHelpSearchFolders({folder.string()});
    }
    void TearDown() override {
        // An empty list brings the usual search folders back for whatever runs next in this
        // process.
        PmSetHelpSearchFolders({});
        fs::remove_all(folder);
        WinTerminate(hab);
        // Must come before the fixture goes, since module is destroyed with it.
        WinSetProgramModule(nullptr);
    }
    void write(const fs::path& file, const std::string& text) {
        // Binary mode keeps CR and NUL bytes as given. The stream is a temporary, so the file is
        // closed, and complete, when the statement ends.
        std::ofstream(file, std::ios::binary) << text;
    }
    HWND create(const char* library, ULONG* code, ULONG showPanelId = CMIC_HIDE_PANEL_ID) {
        HELPINIT init;
        init.cb = 44;
        // A value that no test expects, so a call that left the field untouched would fail the
        // checks on the code.
        init.ulReturnCode = 0xDEAD;
        init.pszHelpWindowTitle = "Test Help";
        init.pszHelpLibraryName = library;
        init.fShowPanelId = showPanelId;
        HWND instance = WinCreateHelpInstance(hab, &init);
        *code = init.ulReturnCode;
        return instance;
    }
    HWND createFrame(HWND* client) {
        WinRegisterClass(hab, "HelpTestClient", ClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        return WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "HelpTestClient", "Frame", 0,
                                  NULLHANDLE, 1, client);
    }
    QWidget* helpWindow(HWND instance) { return pm::widgetOf(instance); }
    // The test library, opened.
    HWND openLibrary() {
        // The error code is dropped here; callers check the returned handle instead.
        write(folder / "lib.hlp", Library);
        ULONG code = 0;
        return create("lib.hlp", &code);
    }

    ResourceModule module;
    HAB hab = nullptr;
    fs::path folder;
};

// F1 as the user presses it: the window's own F1 action.
void PressF1(HWND window) {
    // Triggers the action directly, so neither focus nor activation matters. A window without such
    // an action fails the test instead of passing unnoticed.
    for (QAction* action : pm::widgetOf(window)->actions()) {
        if (action->shortcut() == QKeySequence(Qt::Key_F1)) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "the window has no F1 action";
}

TEST_F(HelpManagerTest, LibraryIsSplitIntoItsPages) {
    write(folder / "lib.hlp", Library);
    // Starts at something other than 0, so the check for 0 below shows that success was really
    // reported.
    ULONG code = 1;
    HWND instance = create("lib.hlp", &code);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(PmHelpLibraryPath(instance), (folder / "lib.hlp").string());
    const auto pages = PmHelpPages(instance);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].name, "index");
    EXPECT_EQ(pages[0].title, "Help index");
    // Links are listed in page order, and the one that leads nowhere is listed too.
    EXPECT_EQ(pages[0].links, (std::vector<std::string>{"using-help", "no-such-page"}));
    EXPECT_EQ(pages[2].name, "main-window");
    EXPECT_EQ(pages[2].windows, (std::vector<ULONG>{FID_CLIENT, 1100}));
    EXPECT_EQ(pages[3].windows, (std::vector<ULONG>{DialogWithPage}));
    EXPECT_EQ(PmHelpShownPage(instance), "") << "the help window waits for a request";
}

TEST_F(HelpManagerTest, LibraryThatCannotBeUsedGivesNoInstanceAndItsErrorCode) {
    // Each row sets up one entry named x.hlp, or none. The binary text states its length of 16
    // because a NUL byte would otherwise end the string early.
    const struct {
        const char* what;
        std::string text;  // written as the library; "" writes nothing
        bool folderInItsPlace;
        ULONG code;
    } cases[] = {
        {"missing", "", false, HMERR_OPEN_LIB_FILE},
        {"a folder in its place", "", true, HMERR_READ_LIB_FILE},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, HMERR_INVALID_LIB_FILE},
        {"text without pages", "just some words\n", false, HMERR_INVALID_LIB_FILE},
        {"a page without a name", "::: \ntext\n", false, HMERR_INVALID_LIB_FILE},
        {"a page name twice", "::: a\n::: a\n", false, HMERR_INVALID_LIB_FILE},
        {"a window on two pages", "::: a 700\n::: b 700\n", false, HMERR_INVALID_LIB_FILE},
        {"a window that is not a number", "::: a window\n", false, HMERR_INVALID_LIB_FILE},
        {"window 0", "::: a 0\n", false, HMERR_INVALID_LIB_FILE},
        {"a window past 65535", "::: a 65536\n", false, HMERR_INVALID_LIB_FILE},
        {"a bad page name", "::: a/b\n", false, HMERR_INVALID_LIB_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file or folder of the row before; a folder left there would keep the next
        // row from writing its file.
        fs::remove_all(folder / "x.hlp");
        if (c.folderInItsPlace) fs::create_directory(folder / "x.hlp");
        if (!c.text.empty()) write(folder / "x.hlp", c.text);
        ULONG code = 0;
        EXPECT_EQ(create("x.hlp", &code), nullptr);
        EXPECT_EQ(code, c.code);
    }
    ULONG code = 0;
    // No name at all is reported like a library that was not found. Without a HELPINIT there is
    // nowhere to put a code, so only the null handle tells.
    EXPECT_EQ(create(nullptr, &code), nullptr);
    EXPECT_EQ(code, HMERR_OPEN_LIB_FILE);
    EXPECT_EQ(WinCreateHelpInstance(hab, nullptr), nullptr);
}

TEST_F(HelpManagerTest, FirstFolderThatHoldsTheNameWins) {
    const fs::path first = folder / "first";
    const fs::path second = folder / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    PmSetHelpSearchFolders({first.string(), second.string()});
    write(second / "lib.hlp", "::: second\n# Second\n");
    ULONG code = 1;
    HWND found = create("lib.hlp", &code);
    ASSERT_NE(found, nullptr);
    // The first folder exists but has no such entry, so the search moves on to the second.
    EXPECT_EQ(PmHelpLibraryPath(found), (second / "lib.hlp").string());

    write(first / "lib.hlp", "::: first\n# First\n");
    HWND nearer = create("lib.hlp", &code);
    ASSERT_NE(nearer, nullptr);
    EXPECT_EQ(PmHelpPages(nearer)[0].name, "first");

    // What stands first is taken, even when it cannot be read.
    fs::remove(first / "lib.hlp");
    // A folder by that name still ends the search, although a good library waits in the second
    // folder; the reader then refuses it because it is not a regular file.
    fs::create_directory(first / "lib.hlp");
    EXPECT_EQ(create("lib.hlp", &code), nullptr);
    EXPECT_EQ(code, HMERR_READ_LIB_FILE);
}

TEST_F(HelpManagerTest, UsualSearchIsProgramFolderInstallFolderThenCurrentFolder) {
    // Takes away the folder set by the fixture, so that the real search order is seen.
    PmSetHelpSearchFolders({});
    const auto folders = PmHelpSearchFolders();
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], program.string());
    EXPECT_EQ(fs::path(folders[1]).filename(), "mivra");
    // The data folder lies two levels below the parent of the program's folder: for a program in
    // /p/bin, a folder such as /p/share/mivra fits, since both lead back to /p.
    EXPECT_EQ(fs::path(folders[1]).parent_path().parent_path(), program.parent_path());
    EXPECT_TRUE(fs::path(folders[2]).is_absolute());
    EXPECT_EQ(fs::path(folders[2]).filename(), "mivra");
    EXPECT_EQ(folders[3], ".");
}

TEST_F(HelpManagerTest, RequestsShowTheirPageOrGiveAnErrorCode) {
    write(folder / "lib.hlp", Library);
    write(folder / "bare.hlp", "::: other\n# Other\n");
    ULONG code = 0;
    HWND instance = create("lib.hlp", &code);
    HWND bare = create("bare.hlp", &code);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(bare, nullptr);
    // The rows run in order and build on each other. A refused request leaves the shown page
    // alone, so the dialog without a page still expects main-window from the row before it. The
    // bare library has shown nothing, so its refusals leave an empty string.
    const struct {
        HWND instance;
        ULONG msg;
        MPARAM mp1;
        MRESULT result;
        const char* shown;
    } cases[] = {
        {instance, HM_HELP_INDEX, 0, 0, "index"},
        {instance, HM_DISPLAY_HELP, 0, 0, "using-help"},
        {instance, HM_DISPLAY_HELP, MPFROMSHORT(DialogWithPage), 0, "paged-dialog"},
        {instance, HM_DISPLAY_HELP, MPFROMSHORT(1100), 0, "main-window"},
        {instance, HM_DISPLAY_HELP, MPFROMSHORT(DialogWithoutPage), HMERR_PANEL_NOT_FOUND,
         "main-window"},
        {bare, HM_HELP_INDEX, 0, HMERR_INDEX_NOT_FOUND, ""},
        {bare, HM_DISPLAY_HELP, 0, HMERR_PANEL_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.msg << " " << c.mp1);
        EXPECT_EQ(WinSendMsg(c.instance, c.msg, c.mp1, 0), c.result);
        EXPECT_EQ(PmHelpShownPage(c.instance), c.shown);
    }
}

TEST_F(HelpManagerTest, PageIsRenderedAndItsLinksLeadOn) {
    write(folder / "lib.hlp", Library);
    ULONG code = 0;
    // The last argument turns the page name on in the window title, which is why the title checked
    // below ends in [index].
    HWND instance = create("lib.hlp", &code, 1);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(PmHelpFollowLink(instance, "using-help")) << "nothing to follow while hidden";
    ASSERT_EQ(WinSendMsg(instance, HM_HELP_INDEX, 0, 0), 0u);
    EXPECT_EQ(helpWindow(instance)->windowTitle().toStdString(), "Test Help - Help index [index]");
    // This is the rendered text: heading marks are gone and links appear as their labels only.
    EXPECT_EQ(PmHelpShownText(instance), "Help index\nSee using help and nowhere.");

    EXPECT_FALSE(PmHelpFollowLink(instance, "no-such-page"));
    // A link that leads nowhere must leave the current page in place.
    EXPECT_EQ(PmHelpShownPage(instance), "index");
    EXPECT_TRUE(PmHelpFollowLink(instance, "using-help"));
    EXPECT_EQ(PmHelpShownPage(instance), "using-help");
    EXPECT_EQ(PmHelpShownText(instance), "Using help\nPress F1 in any window.");
}

TEST_F(HelpManagerTest, EscapeClosesTheHelpWindow) {
    HWND instance = openLibrary();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(WinSendMsg(instance, HM_HELP_INDEX, 0, 0), 0u);
    QWidget* window = helpWindow(instance);
    // The key goes to the native window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(PmHelpShownPage(instance), "");
}

TEST_F(HelpManagerTest, F1ShowsThePageOfTheWindowTheUserIsIn) {
    HWND instance = openLibrary();
    ASSERT_NE(instance, nullptr);
    HWND client = nullptr;
    HWND frame = createFrame(&client);
    ASSERT_NE(frame, nullptr);

    // The action exists from the start, but without an associated instance it shows nothing.
    PressF1(frame);
    EXPECT_EQ(PmHelpShownPage(instance), "") << "no help before the association";

    ASSERT_TRUE(WinAssociateHelpInstance(instance, frame));
    PressF1(frame);
    EXPECT_EQ(PmHelpShownPage(instance), "main-window");

    // Dialogs owned by the frame's client: their own page, else the index.
    HWND paged = WinLoadDlg(HWND_DESKTOP, client, nullptr, NULLHANDLE, DialogWithPage, nullptr);
    // The dialog is owned by the client, not the frame, yet it gets the help instance associated
    // with the frame.
    ASSERT_NE(paged, nullptr);
    PressF1(paged);
    EXPECT_EQ(PmHelpShownPage(instance), "paged-dialog");
    HWND unpaged =
        WinLoadDlg(HWND_DESKTOP, client, nullptr, NULLHANDLE, DialogWithoutPage, nullptr);
    PressF1(unpaged);
    // F1 falls back to the index when the dialog has no page, whereas a direct HM_DISPLAY_HELP for
    // the same id returns an error.
    EXPECT_EQ(PmHelpShownPage(instance), "index");

    // Associating no instance takes the help away again.
    helpWindow(instance)->hide();
    ASSERT_TRUE(WinAssociateHelpInstance(nullptr, frame));
    PressF1(frame);
    EXPECT_EQ(PmHelpShownPage(instance), "");
}

TEST_F(HelpManagerTest, OnlyAHelpInstanceAndAFrameCanBeAssociated) {
    HWND instance = openLibrary();
    ASSERT_NE(instance, nullptr);
    HWND client = nullptr;
    HWND frame = createFrame(&client);
    // The three refusals are a window that is no frame, an instance that is no help instance, and
    // no frame at all. The valid pair at the end shows that the handles themselves were good.
    EXPECT_FALSE(WinAssociateHelpInstance(instance, client));
    EXPECT_FALSE(WinAssociateHelpInstance(frame, frame));
    EXPECT_FALSE(WinAssociateHelpInstance(instance, nullptr));
    EXPECT_TRUE(WinAssociateHelpInstance(instance, frame));
}

// While a dialog runs modally every other window is blocked; the help window
// that F1 brings up from the dialog must still take the user's keys.
TEST_F(HelpManagerTest, HelpFromAModalDialogIsNotBlockedByIt) {
    HWND instance = openLibrary();
    ASSERT_NE(instance, nullptr);
    HWND client = nullptr;
    HWND frame = createFrame(&client);
    ASSERT_TRUE(WinAssociateHelpInstance(instance, frame));
    // Shown before the dialog, as help often is.
    ASSERT_EQ(WinSendMsg(instance, HM_HELP_INDEX, 0, 0), 0u);

    HWND dialog = WinLoadDlg(HWND_DESKTOP, client, nullptr, NULLHANDLE, DialogWithPage, nullptr);
    ASSERT_NE(dialog, nullptr);
    std::string shownFromDialog;
    // Differs from the empty string expected at the end, so the test fails if the key is never
    // sent.
    std::string shownAfterEscape = "not run";
    // WinProcessDlg does not return until the dialog is dismissed, so the steps are queued
    // beforehand and run inside its loop.
    QTimer::singleShot(0, [&] {
        PressF1(dialog);
        shownFromDialog = PmHelpShownPage(instance);
        QWidget* window = helpWindow(instance);
        if (QTest::qWaitForWindowExposed(window)) {
            // Sent to the native window and not to the widget, so that a block by the modal dialog
            // would stop it.
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            shownAfterEscape = PmHelpShownPage(instance);
        }
        // Stands outside the test for exposure, because the dialog must be dismissed in either
        // case or WinProcessDlg would not return.
        WinDismissDlg(dialog, 0);
    });
    WinProcessDlg(dialog);
    // Compared only after the loop has ended; the lambda just fills in the two strings.
    EXPECT_EQ(shownFromDialog, "paged-dialog");
    EXPECT_EQ(shownAfterEscape, "") << "Escape did not reach the help window";
}

}  // namespace
