// StartHelp, the Help menu's commands, ShowMessage and the product information
// dialog against the real window layer and help libraries in a test folder.
#include "help/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pm.h"
#include "platform/pm_help_testing.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_testing.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace {

namespace fs = std::filesystem;

// Shared by SetUp, which registers this class and then creates the main window's client from it.
constexpr const char* TestClass = "HelpTestClient";
// The style ShowMessage gets in the direct calls below, and the one StartHelp and the page
// commands are expected to pass on.
constexpr ULONG ErrorBox = MB_OK | MB_ERROR;

// Leaves every message to the default handling, so the client adds no behaviour of its own to a
// test.
MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The smallest library that has the two pages the Help menu asks for.
constexpr const char* GoodLibrary =
    "::: index\n# Help index\nAll pages.\n"
    "::: using-help\n# Using help\nHow the help window works.\n"
    "::: main-window main\n# The main window\n";

// Gives each test a real frame and client window, an empty library folder and a private copy of
// the program's resources. StartHelp and the commands work on globals such as HelpInstance,
// HelpEnabled and hwndFrame, so the fixture sets these before each test and clears them
// afterwards.
class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("mivra_help_" + std::to_string(::getpid()));
        // A run that ended early under the same process id may have left files here, and a stale
        // library would spoil the test of a missing one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        PmSetHelpSearchFolders({folder.string()});
        module = MivraResources();
        // The pointer is to the fixture's own copy, so a test can swap the string or message table
        // after this call without altering what MivraResources returns.
        WinSetProgramModule(&module);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        // The class must be registered before WinCreateStdWindow names it for the client.
        WinRegisterClass(hab, TestClass, TestClientProc, 0, sizeof(void*));
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, TestClass, "Mivra - untitled.tmr",
                                       0, NULLHANDLE, ID_RESOURCE, &hwndClient);
        HelpInstance = nullptr;
        HelpEnabled = false;
        // Answers each box with OK in place of a user; a test that needs another answer sets its
        // own responder.
        PmSetMessageBoxResponder([](const MessageBoxCall&) { return MBID_OK; });
        PmClearMessageBoxCalls();
        // Alarms are counted from this baseline, so those sounded before the test, in SetUp
        // included, do not matter.
        alarmsBefore = PmAlarmCount();
    }
    // Undoes SetUp largely in reverse: the queue goes before the anchor block it was created with,
    // and the module pointer is withdrawn while the fixture's copy still exists.
    void TearDown() override {
        PmSetMessageBoxResponder(nullptr);
        PmClearMessageBoxCalls();
        HelpInstance = nullptr;
        HelpEnabled = false;
        hwndFrame = nullptr;
        hwndClient = nullptr;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        WinSetProgramModule(nullptr);
        PmSetHelpSearchFolders({});
        fs::remove_all(folder);
    }

    // Opening the stream truncates the file, so a second call replaces the earlier library. The
    // temporary stream closes at the end of the statement, which leaves the text on disk before
    // StartHelp looks for it.
    void WriteLibrary(const std::string& text) {
        std::ofstream(folder / "mivra.hlp", std::ios::binary) << text;
    }
    // Alarms since alarmsBefore was last set; a loop that expects a count for each case must set
    // it again on every pass.
    int Alarms() const { return PmAlarmCount() - alarmsBefore; }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : PmMessageBoxCalls()) texts.push_back(call.text);
        return texts;
    }
    // The program's string table without one string.
    void DropString(ULONG id) {
        // Starts again from the full program table rather than from the last result, so dropping a
        // second string brings the first one back and just one is missing at a time.
        strings.clear();
        for (const StringTemplate& s : MivraResources().strings)
            if (s.id != id) strings.push_back(s);
        module.strings = strings;
    }

    fs::path folder;
    ResourceModule module;
    // Backs the table that DropString puts into the module, so it lives as long as the fixture.
    std::vector<StringTemplate> strings;
    int alarmsBefore = 0;
};

// The good path from start to finish: StartHelp finds the file through the search folder, no page
// is shown until a command asks for one, and each command replaces the page shown.
TEST_F(HelpTest, FoundLibraryEnablesHelpAndTheMenuShowsItsPages) {
    WriteLibrary(GoodLibrary);
    StartHelp();
    // Asserted rather than expected, because the lines below query HelpInstance.
    ASSERT_TRUE(HelpEnabled);
    ASSERT_NE(HelpInstance, nullptr);
    EXPECT_EQ(PmHelpLibraryPath(HelpInstance), (folder / "mivra.hlp").string());
    EXPECT_EQ(PmHelpShownPage(HelpInstance), "");

    ShowHelpIndex();
    EXPECT_EQ(PmHelpShownPage(HelpInstance), "index");
    ShowUsingHelp();
    EXPECT_EQ(PmHelpShownPage(HelpInstance), "using-help");
    EXPECT_TRUE(PmMessageBoxCalls().empty());
    EXPECT_EQ(Alarms(), 0);
}

// Each way the library can fail to load: the alarm, then the box owned by the
// frame; help stays off, and the Help commands then do nothing at all.
TEST_F(HelpTest, LibraryThatCannotBeLoadedLeavesHelpOffAndItsCommandsSilent) {
    // Each case puts something different at the library's path. The lambdas capture nothing, so
    // they convert to plain function pointers and get the path as an argument.
    const struct {
        const char* what;
        void (*prepare)(const fs::path& library);
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"a folder in its place", [](const fs::path& library) { fs::create_directory(library); }},
        {"not a help library",
         [](const fs::path& library) {
             std::ofstream(library, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0";
         }},
        {"a page line without a name",
         [](const fs::path& library) { std::ofstream(library) << ":::\ntext\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left a file or a directory here; remove_all takes either and
        // does not mind when there is nothing.
        fs::remove_all(folder / "mivra.hlp");
        c.prepare(folder / "mivra.hlp");
        PmClearMessageBoxCalls();
        alarmsBefore = PmAlarmCount();

        StartHelp();
        EXPECT_FALSE(HelpEnabled);
        EXPECT_EQ(Alarms(), 1);
        // Must stop the test on failure, since the next line indexes the first call.
        ASSERT_EQ(PmMessageBoxCalls().size(), 1u);
        const MessageBoxCall& box = PmMessageBoxCalls()[0];
        EXPECT_EQ(box.text, "Failed to load help manager.");
        EXPECT_EQ(box.parent, HWND_DESKTOP);
        EXPECT_EQ(box.owner, hwndFrame);
        EXPECT_EQ(box.title, "");
        // The same number as MessageBoxId in show_message.cpp.
        EXPECT_EQ(box.id, 100u);
        EXPECT_EQ(box.style, ErrorBox);

        ShowHelpIndex();
        ShowUsingHelp();
        // Still the one box and one alarm from StartHelp: neither command added another.
        EXPECT_EQ(PmMessageBoxCalls().size(), 1u);
        EXPECT_EQ(Alarms(), 1);
    }
}

// The library itself is good here, so the failure comes from a later step than loading, yet it is
// told with the same alarm and text.
TEST_F(HelpTest, HelpThatCannotBeAssociatedStaysOff) {
    WriteLibrary(GoodLibrary);
    hwndFrame = hwndClient;  // not a frame: the association is refused
    StartHelp();
    EXPECT_FALSE(HelpEnabled);
    EXPECT_EQ(Alarms(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed to load help manager."});
}

// A missing string leaves nothing to say: the alarm alone, and no help instance.
TEST_F(HelpTest, MissingHelpStringSoundsTheAlarmOnly) {
    // A good library is in place, so the dropped string is the only reason for help to stay off.
    WriteLibrary(GoodLibrary);
    for (ULONG id : {IDS_HELPTITLE, IDS_HELPLIBRARY}) {
        SCOPED_TRACE(id);
        DropString(id);
        alarmsBefore = PmAlarmCount();
        StartHelp();
        EXPECT_FALSE(HelpEnabled);
        EXPECT_EQ(HelpInstance, nullptr);
        EXPECT_EQ(Alarms(), 1);
        EXPECT_TRUE(PmMessageBoxCalls().empty());
    }
}

// A page the library lacks: the box owned by the client, no alarm, help stays on.
TEST_F(HelpTest, PageTheLibraryLacksIsRefusedWithABox) {
    // Each library holds only the page that the other command asks for, so it loads well and the
    // command under test finds nothing.
    const struct {
        const char* library;
        void (*command)();
    } cases[] = {
        {"::: using-help\n# Using help\n", ShowHelpIndex},
        {"::: index\n# Help index\n", ShowUsingHelp},
    };
    for (const auto& c : cases) {
        WriteLibrary(c.library);
        PmClearMessageBoxCalls();
        StartHelp();
        ASSERT_TRUE(HelpEnabled);
        c.command();
        ASSERT_EQ(PmMessageBoxCalls().size(), 1u);
        const MessageBoxCall& box = PmMessageBoxCalls()[0];
        EXPECT_EQ(box.text, "Failed to display help panel.");
        EXPECT_EQ(box.owner, hwndClient);
        EXPECT_EQ(box.style, ErrorBox);
        // The baseline is not set again in this loop, so zero here also covers the passes before
        // it.
        EXPECT_EQ(Alarms(), 0);
        EXPECT_TRUE(HelpEnabled);
        EXPECT_EQ(PmHelpShownPage(HelpInstance), "");
        // Each pass calls StartHelp again with another library, so the instance of this pass is
        // destroyed first.
        WinDestroyWindow(HelpInstance);
    }
}

TEST_F(HelpTest, ShowMessageAlarmsExactlyOnceWhereItShould) {
    // Cancel differs from the fixture's usual OK, which shows that ShowMessage returns the box's
    // own answer.
    PmSetMessageBoxResponder([](const MessageBoxCall&) { return MBID_CANCEL; });
    // The last two cases show that a message that cannot be loaded sounds one alarm whatever the
    // flag says: ShowMessage alarms and returns 0xFFFF before it looks at the flag, so asking for
    // an alarm does not make two.
    const struct {
        ULONG id;
        bool alarm;
        ULONG result;
        int alarms;
        const char* box;  // null: no box
    } cases[] = {
        {IDMSG_HELPLOADFAILED, true, MBID_CANCEL, 1, "Failed to load help manager."},
        {IDMSG_HELPDISPLAYFAILED, false, MBID_CANCEL, 0, "Failed to display help panel."},
        {IDMSG_STRINGMISSING, true, 0xFFFF, 1, nullptr},
        {IDMSG_STRINGMISSING, false, 0xFFFF, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.alarm ? " with alarm" : " without alarm"));
        PmClearMessageBoxCalls();
        alarmsBefore = PmAlarmCount();
        EXPECT_EQ(ShowMessage(hwndClient, c.id, ErrorBox, c.alarm), c.result);
        EXPECT_EQ(Alarms(), c.alarms);
        if (c.box == nullptr) {
            EXPECT_TRUE(PmMessageBoxCalls().empty());
        } else {
            ASSERT_EQ(PmMessageBoxCalls().size(), 1u);
            EXPECT_EQ(PmMessageBoxCalls()[0].text, c.box);
            EXPECT_EQ(PmMessageBoxCalls()[0].owner, hwndClient);
        }
    }
}

// ShowMessage loads into a 50-byte buffer, one byte of which ends the string, so 60 characters
// come out as the first 49.
TEST_F(HelpTest, ShowMessageShowsAtMost49Characters) {
    const std::string longText(60, 'x');
    const std::array<StringTemplate, 1> messages = {{{77, longText}}};
    // Replaces the whole message table, so 77 is the only id that can be loaded in this test.
    module.messages = messages;
    ShowMessage(hwndClient, 77, ErrorBox, false);
    ASSERT_EQ(PmMessageBoxCalls().size(), 1u);
    EXPECT_EQ(PmMessageBoxCalls()[0].text, std::string(49, 'x'));
}

// OK is pressed; Enter reaches the procedure as the default button's command,
// Escape as DID_CANCEL from the keyboard (as the layer sends them).
TEST_F(HelpTest, ProductInformationClosesWithOneOnOkEnterAndEscape) {
    // All three ways reach ProductInfoDialog as WM_COMMAND. It dismisses with 1 without looking at
    // the id or the source, which is why Escape gives the same result as OK.
    const struct {
        const char* how;
        void (*close)(HWND dialog);
    } ways[] = {
        {"OK", [](HWND dialog) { PmClickButton(dialog, IDC_OK); }},
        {"Enter",
         [](HWND dialog) {
             WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(IDC_OK),
                        MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
         }},
        {"Escape",
         [](HWND dialog) {
             WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                        MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Loaded but not run as a modal dialog, so the test itself can send the closing message
        // and look at the state before and after.
        HWND dialog = WinLoadDlg(HWND_DESKTOP, hwndClient, ProductInfoDialog, NULLHANDLE,
                                 DLG_PRODUCTINFO, nullptr);
        ASSERT_NE(dialog, nullptr);
        // Starts at 0 so that the 1 expected below can come only from the dismissal.
        ULONG result = 0;
        EXPECT_FALSE(PmDialogDismissed(dialog, &result));
        way.close(dialog);
        EXPECT_TRUE(PmDialogDismissed(dialog, &result));
        EXPECT_EQ(result, 1u);
        // Dismissing does not destroy the window, so the state could still be read above and the
        // dialog has to be destroyed here.
        WinDestroyWindow(dialog);
    }
}

TEST_F(HelpTest, ProductInformationShowsNameVersionMakerAndOk) {
    HWND dialog = WinLoadDlg(HWND_DESKTOP, hwndClient, ProductInfoDialog, NULLHANDLE,
                             DLG_PRODUCTINFO, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, IDC_STATIC)), "Mivra");
    // The macro is a string literal that joins with "Version " at compile time, so the build has
    // to define it.
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, IDC_STATIC_NOID)),
              "Version " MIVRA_TEST_VERSION);
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(dialog, IDC_OK)), "OK");
    WinDestroyWindow(dialog);

    // The maker's line shares its id with the name, so it is read from the template;
    // a bare box: no title bar, no system menu.
    const auto& dialogs = MivraResources().dialogs;
    auto it = std::find_if(dialogs.begin(), dialogs.end(),
                           [](const auto& d) { return d.id == DLG_PRODUCTINFO; });
    ASSERT_NE(it, dialogs.end());
    EXPECT_EQ(it->frameFlags, 0u);
    // Asserted before controls[1] is read; the name, the maker, the version and the button make up
    // the four.
    ASSERT_EQ(it->controls.size(), 4u);
    EXPECT_EQ(it->controls[1].id, IDC_STATIC);
    EXPECT_NE(it->controls[1].text.find("Mivra developers"), std::string_view::npos);
}

}  // namespace
