// The main window driven by messages against the real window layer, offscreen,
// in a fresh working folder, with the simulated controller on the line.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/activity_log.h"
#include "app/program.h"
#include "app/program_link.h"
#include "app/program_settings.h"
#include "app/program_table.h"
#include "app/window_data.h"
#include "help/help.h"
#include "link/exchange.h"
#include "link/fresh_program_folder.h"
#include "link/timer_table.h"
#include "log/format_text.h"
#include "platform/pm.h"
#include "platform/pm_help_testing.h"
#include "platform/pm_testing.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "tools/sim_process.h"

namespace fs = std::filesystem;
using cp290sim::SimProcess;
using namespace std::chrono_literals;

namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    // Starts the program up to its message loop; port names the line in mivra.ini.
    void Start(const std::string& port) {
        std::ofstream("mivra.ini") << "[mivra]\nBaseHouse=A\nBaseComm=" << port << "\n";
        if (prepareFolder) prepareFolder();
        SetReadTimeout(ProgramLink, 150ms);
        PmClearMessageBoxCalls();
        PmSetMessageBoxResponder([this](const MessageBoxCall& call) {
            boxes.push_back(call.text);
            return boxAnswer ? boxAnswer(call) : MBID_OK;
        });
        PmSetFileDialogResponder([this](FILEDLG& dlg) {
            ++fileDialogs;
            dlg.lReturn = DID_CANCEL;
            return true;
        });
        PmSetDialogResponder([this](HWND dialog, ULONG id) {
            dialogs.push_back(id);
            WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
        });
        StartUp();
        boxes.clear();  // a help library that is not found here is not this test's business
        started = true;
    }
    void TearDown() override {
        if (started) ::TearDown();
        // What start-up loaded goes before the folder does.
        ResetProgramSettings();
        ResetProgramTable();
        PmSetMessageBoxResponder(nullptr);
        PmSetFileDialogResponder(nullptr);
        PmSetDialogResponder(nullptr);
    }
    std::string Log() {
        WinUpdateWindow(hwndClient);  // a paint writes the log out and reopens it
        return folder.FileText("mivra.log");
    }
    static void Command(USHORT id) {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
    }
    static HWND ScrollBar() { return WinWindowFromID(hwndFrame, FID_VERTSCROLL); }
    static LONG Position() { return LONGFROMMR(WinSendMsg(ScrollBar(), SBM_QUERYPOS, 0, 0)); }
    static void Scroll(USHORT command, LONG position = 0) {
        WinSendMsg(hwndClient, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                   MPFROMSCROLL(position, command));
    }
    static void SetRows(LONG rows) {
        FONTMETRICS metrics;
        HPS hps = WinBeginPaint(hwndClient, NULLHANDLE, nullptr);
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        WinEndPaint(hps);
        WinSetWindowPos(hwndClient, 0, 0, 400,
                        rows * metrics.lMaxBaselineExt + metrics.lMaxBaselineExt / 2);
        WinUpdateWindow(hwndClient);
    }
    static std::vector<std::string> DrawnRows() {
        std::vector<std::string> rows;
        for (const DrawnText& t : PmLastPaint(hwndClient)) rows.push_back(t.text);
        return rows;
    }

    FreshProgramFolder folder;  // the program's working folder
    bool started = false;
    std::vector<std::string> boxes;
    std::function<ULONG(const MessageBoxCall&)> boxAnswer;
    std::function<void()> prepareFolder;  // run in the new folder before start-up
    int fileDialogs = 0;
    std::vector<ULONG> dialogs;
};

TEST_F(MainWindowTest, StartsWithTitleEmptyLogAndUntitledFile) {
    ReplyBuffer.fill(0);  // as a new process holds it, so that the spaces below are start-up's
    Start("/dev/null-cp290");
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(hwndFrame, FID_TITLEBAR)), "Mivra - untitled.tmr");
    EXPECT_TRUE(fs::exists("untitled.tmr"));
    EXPECT_EQ(fs::file_size("untitled.tmr"), 0u);
    // "mivra.log" exists and is empty and the view is white, even though the
    // port cannot be opened: the first command that needs the port says so.
    EXPECT_TRUE(fs::exists("mivra.log"));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(DrawnRows().empty());
    EXPECT_EQ(WindowDataOf(hwndClient)->lineCount, 0);
    EXPECT_EQ(PmFrameNote(hwndFrame), "");
    Command(IDM_QUERYTIME);
    EXPECT_EQ(Log(), "Cannot open /dev/null-cp290: No such file or directory\n");
    for (std::size_t i = 0; i + 1 < ReplyBufferSize; ++i) ASSERT_EQ(ReplyBuffer[i], 0x20);
    EXPECT_EQ(ReplyBuffer[ReplyBufferSize - 1], 0);
}

TEST_F(MainWindowTest, MenuAndAcceleratorsAsTheResourcesSay) {
    Start("/dev/null-cp290");
    std::vector<std::pair<std::string, USHORT>> menu;
    for (const BuiltMenuItem& item : PmMenuItems(hwndFrame))
        if (!item.separator) menu.emplace_back(item.text, item.id);
    const std::vector<std::pair<std::string, USHORT>> expected = {{"File", 1000},
                                                                  {"&Open", 1100},
                                                                  {"&Save", 1200},
                                                                  {"SaveAs", 1300},
                                                                  {"E&xit\tF3", 1400},
                                                                  {"Settings", 2000},
                                                                  {"Set Communication port", 2200},
                                                                  {"Set Base House Code", 2100},
                                                                  {"Set Clock", 2300},
                                                                  {"Query", 4000},
                                                                  {"Time", 4100},
                                                                  {"Events", 4200},
                                                                  {"Base house && comm port", 4300},
                                                                  {"CP290", 4310},
                                                                  {"Profile", 4320},
                                                                  {"Actions", 3000},
                                                                  {"Di&rect", 3100},
                                                                  {"E&vents", 3200},
                                                                  {"Timers", 5000},
                                                                  {"&Upload from CP290", 5100},
                                                                  {"&Download to CP290", 5200},
                                                                  {"&Edit", 5300},
                                                                  {"&Help", 9000},
                                                                  {"Help index", 9300},
                                                                  {"Using help", 9100},
                                                                  {"Product information", 9400}};
    EXPECT_EQ(menu, expected);

    std::map<std::string, USHORT> keys;
    for (const BuiltShortcut& s : PmShortcuts(hwndFrame)) keys[s.keys] = s.command;
    const std::map<std::string, USHORT> expectedKeys = {
        {"F3", 1400},     {"F7", 3},        {"PgUp", 3},      {"F8", 4},        {"PgDown", 4},
        {"Ctrl+D", 5200}, {"Ctrl+E", 5300}, {"Ctrl+H", 9000}, {"Ctrl+O", 1100}, {"Ctrl+R", 3100},
        {"Ctrl+S", 1200}, {"Ctrl+U", 5100}, {"Ctrl+V", 3200}, {"Ctrl+X", 1400}};
    EXPECT_EQ(keys, expectedKeys);
}

TEST_F(MainWindowTest, EveryCommandReachesItsHandler) {
    SimProcess sim({"--no-pacing", "--clock-set"});
    Start(sim.path());
    struct Case {
        USHORT command;
        std::string logStartsWith;  // what the handler reports, if anything
        ULONG dialog = 0;           // the template it opens, if any
        int fileDialogs = 0;
    };
    const std::vector<Case> cases = {
        {IDM_QUERYPROFILE, "Profile Base House Code = A Base Communications Port = " + sim.path()},
        {IDM_QUERYTIME, "CP290 Control Unit time is "},
        {IDM_QUERYCP290, "CP290 Base Housecode = A\n"},
        {IDM_QUERYEVENTS, "Event 0 not set\n"},
        {IDM_SETCLOCK, "Day = "},
        {IDM_UPLOAD, "Timers uploaded from CP290\n"},
        {IDM_DOWNLOAD, "Timers downloaded to CP290\n"},
        {IDM_DIRECT, "", DLG_DIRECT},
        {IDM_EVENTS, "", DLG_TIMERS},
        {IDM_EDITTIMERS, "", DLG_EDITTIMERS},
        {IDM_SETBASEHOUSE, "", DLG_BASEHOUSE},
        {IDM_SETCOMMPORT, "", DLG_COMMPORT},
        {IDM_PRODUCTINFO, "", DLG_PRODUCTINFO},
        {IDM_OPEN, "", 0, 1},
        {IDM_SAVEAS, "", 0, 1},
        {IDM_SAVE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = Log();
        dialogs.clear();
        fileDialogs = 0;
        Command(c.command);
        const std::string added = Log().substr(before.size());
        EXPECT_EQ(added.substr(0, c.logStartsWith.size()), c.logStartsWith);
        if (c.logStartsWith.empty()) {
            EXPECT_EQ(added, "");
        }
        EXPECT_EQ(dialogs, c.dialog ? std::vector<ULONG>{c.dialog} : std::vector<ULONG>{});
        EXPECT_EQ(fileDialogs, c.fileDialogs);
        EXPECT_TRUE(boxes.empty());
    }
    // Save after the upload wrote the table and cleared the flag.
    EXPECT_EQ(fs::file_size("untitled.tmr"), 128u * 28u);
    EXPECT_FALSE(EventsChanged);
}

TEST_F(MainWindowTest, ExitKeysAndMenuEndInTheQuitPath) {
    Start("/dev/null-cp290");
    for (USHORT command : {IDM_EXIT}) {
        EXPECT_TRUE(PmProcessPending());
        Command(command);
        EXPECT_FALSE(PmProcessPending());  // WM_CLOSE became WM_QUIT
        RunMessageLoop();                  // no unsaved events: it ends at once
        EXPECT_TRUE(boxes.empty());
    }
    PmChooseMenuItem(hwndFrame, IDM_EXIT);
    EXPECT_FALSE(PmProcessPending());
    RunMessageLoop();
}

TEST_F(MainWindowTest, QuitQuestionWhileEventsAreUnsaved) {
    Start("/dev/null-cp290");
    EventsChanged = true;
    int asked = 0;
    boxAnswer = [&](const MessageBoxCall& call) {
        EXPECT_EQ(call.text, "Changes have been made to the events. Do you want to quit?");
        EXPECT_EQ(call.title, "Mivra");
        EXPECT_EQ(call.style, MB_OKCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(call.owner, hwndClient);
        if (++asked == 1) {
            // Cancel keeps the program, and the next Exit asks again.
            WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
            return MBID_CANCEL;
        }
        return MBID_OK;
    };
    WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
    RunMessageLoop();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(EventsChanged);  // a refused quit changes nothing
    EXPECT_NE(WindowDataOf(hwndClient), nullptr);
}

TEST_F(MainWindowTest, EditTimersChangesAskBeforeQuittingUntilSaved) {
    Start("/dev/null-cp290");
    // Set on event 0, then Quit.
    PmSetDialogResponder([](HWND dialog, ULONG) {
        PmClickButton(dialog, IDC_OK);
        PmClickButton(dialog, DID_CANCEL);
    });
    Command(IDM_EDITTIMERS);
    EXPECT_EQ(TimerTable[0].command, CommandSetEvent);
    int asked = 0;
    boxAnswer = [&](const MessageBoxCall& call) {
        EXPECT_EQ(call.text, "Changes have been made to the events. Do you want to quit?");
        // Cancel, then save and quit again: no second question.
        ++asked;
        Command(IDM_SAVE);
        WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
        return MBID_CANCEL;
    };
    WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
    RunMessageLoop();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(EventsChanged);
    const std::string saved = folder.FileText("untitled.tmr");
    ASSERT_EQ(saved.size(), 128u * 28u);
    EXPECT_EQ(static_cast<Byte>(saved[16]), CommandSetEvent);
}

// The scroll range is every row the view draws, so none is out of reach.
TEST_F(MainWindowTest, LineCountAndScrollRangeFollowTheRows) {
    Start("/dev/null-cp290");
    WindowData* data = WindowDataOf(hwndClient);
    const LONG start = data->lineCount;
    EXPECT_EQ(start, 0);
    const std::string longLine(LogRowRoom + 10, 'y');
    struct Step {
        std::string text;
        LONG rows;
    } steps[] = {{"no newline", 0}, {" ends it\n", 1},    {"two\n\n", 2}, {"a\nb", 1},
                 {"c\n", 1},        {longLine + "\n", 2}, {"x\n", 1}};
    LONG expected = start;
    for (const Step& s : steps) {
        AppendLog(hwndClient, s.text);
        expected += s.rows;
        EXPECT_EQ(data->lineCount, expected) << s.text;
        const MRESULT range = WinSendMsg(ScrollBar(), SBM_QUERYRANGE, 0, 0);
        EXPECT_EQ(LONGFROMMP(range), expected > 0 ? 1 : 0);
        EXPECT_EQ(LONG2FROMMP(range), expected);
    }
    EXPECT_EQ(Position(), 1);  // a log that fits stays at its top
    SetRows(20);
    const std::vector<std::string> want = {
        "no newline ends it",        "two", "", "a", "bc", longLine.substr(0, LogRowRoom),
        longLine.substr(LogRowRoom), "x"};
    EXPECT_EQ(DrawnRows(), want);  // the empty line takes a row of its own
}

// Texts that end in an empty line, as the clock's report does, then one line:
// the slider, the arrows and the wheel all reach the last row, and the status
// line's note goes once it is in sight.
TEST_F(MainWindowTest, TheLastRowOfTextsEndingInAnEmptyLineCanBeReached) {
    Start("/dev/null-cp290");
    SetRows(20);
    std::vector<std::string> rows;
    for (int i = 1; i <= 36; ++i) {
        AppendLog(hwndClient, FormatText("CP290 Control Unit time is 10:%02d Mon\n\n", i));
        rows.push_back(FormatText("CP290 Control Unit time is 10:%02d Mon", i));
        rows.push_back("");
    }
    AppendLog(hwndClient, "House code A, port COM1\n");
    rows.push_back("House code A, port COM1");
    const LONG total = static_cast<LONG>(rows.size());
    ASSERT_EQ(WindowDataOf(hwndClient)->lineCount, total);
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(PmFrameNote(hwndFrame), NewLinesBelowNote);
    const struct {
        const char* how;
        std::function<void()> scroll;
    } ways[] = {
        {"the slider dragged to its end", [] { Scroll(SB_SLIDERPOSITION, 0x7FFF); }},
        {"the down arrow until it stops",
         [] {
             for (int i = 0; i < 100; ++i) Scroll(SB_LINEDOWN);
         }},
        {"the wheel turned down until it stops",
         [] {
             for (int i = 0; i < 100; ++i) PmTurnWheel(hwndClient, -1);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Scroll(SB_SLIDERPOSITION, 1);
        WinUpdateWindow(hwndClient);
        way.scroll();
        EXPECT_EQ(Position(), total);
        WinUpdateWindow(hwndClient);
        EXPECT_EQ(DrawnRows(), std::vector<std::string>{rows.back()});
        EXPECT_EQ(PmFrameNote(hwndFrame), "");
        // A page up from there shows the rows above it, one per row.
        Scroll(SB_PAGEUP);
        WinUpdateWindow(hwndClient);
        const LONG top = Position();
        const LONG shown = WindowDataOf(hwndClient)->linesPerPage;
        ASSERT_GT(shown, 10);
        ASSERT_LT(top, total);
        EXPECT_EQ(DrawnRows(),
                  std::vector<std::string>(rows.begin() + (top - 1),
                                           rows.begin() + std::min(total, top - 1 + shown)));
    }
}

TEST_F(MainWindowTest, PaintShowsTheRowsFromThePosition) {
    Start("/dev/null-cp290");
    for (int i = 1; i <= 50; ++i) AppendLog(hwndClient, FormatText("line %d\n", i));
    SetRows(20);
    ASSERT_EQ(WindowDataOf(hwndClient)->linesPerPage, 20);
    auto rowsFrom = [](int first, int count) {
        std::vector<std::string> rows;
        for (int i = first; i < first + count; ++i) rows.push_back(FormatText("line %d", i));
        return rows;
    };
    // 50 lines in a window with room for 20: rows show lines 1 to 20.
    EXPECT_EQ(Position(), 1);
    EXPECT_EQ(DrawnRows(), rowsFrom(1, 20));
    Scroll(SB_PAGEDOWN);
    EXPECT_EQ(Position(), 21);
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(DrawnRows(), rowsFrom(21, 20));
    // Rows go down from the top of the window, one row height apart.
    const std::vector<DrawnText>& drawn = PmLastPaint(hwndClient);
    RECTL client;
    WinQueryWindowRect(hwndClient, &client);
    EXPECT_EQ(drawn[0].rect.yTop, client.yTop);
    EXPECT_EQ(drawn[0].rect.yTop - drawn[1].rect.yTop, drawn[0].rect.yTop - drawn[0].rect.yBottom);
    Scroll(SB_SLIDERPOSITION, 50);
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(DrawnRows(), std::vector<std::string>{"line 50"});
    // Positions 0 and 1 give the same picture.
    Scroll(SB_SLIDERPOSITION, 0);
    EXPECT_EQ(Position(), 1);  // the range starts at 1
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(DrawnRows(), rowsFrom(1, 20));
}

// Appending never moves the position; only the user's scrolling does. New lines
// that come below the last row are said in the status line below the view
// (which takes a row's room from it while it shows), until the last row is in
// sight.
TEST_F(MainWindowTest, TheViewNeverMovesOnItsOwn) {
    Start("/dev/null-cp290");
    SetRows(20);
    int total = 0;
    auto append = [&total](int count) {
        for (int i = 0; i < count; ++i) AppendLog(hwndClient, FormatText("line %d\n", ++total));
    };
    auto page = [] { return WindowDataOf(hwndClient)->linesPerPage; };
    // The view after a paint: rows from line `first` down, as many as fit.
    auto expectView = [&](LONG first, const std::string& note) {
        EXPECT_EQ(Position(), first);
        WinUpdateWindow(hwndClient);
        std::vector<std::string> rows;
        for (LONG n = first; n < first + page() && n <= total; ++n)
            rows.push_back(FormatText("line %d", static_cast<int>(n)));
        EXPECT_EQ(DrawnRows(), rows);
        EXPECT_EQ(PmFrameNote(hwndFrame), note);
    };
    {
        SCOPED_TRACE("a log that fits");
        append(20);
        expectView(1, "");
        EXPECT_EQ(page(), 20);
    }
    {
        SCOPED_TRACE("appending while the view shows line 1 leaves it at line 1");
        append(30);
        expectView(1, NewLinesBelowNote);
        EXPECT_GT(page(), 10);
    }
    {
        SCOPED_TRACE("a page down keeps the note while the last line is below");
        Scroll(SB_PAGEDOWN);
        expectView(1 + page(), NewLinesBelowNote);
    }
    {
        SCOPED_TRACE("the last line in sight takes the note away");
        const LONG lastPage = total - page() + 1;
        Scroll(SB_SLIDERPOSITION, lastPage);
        expectView(lastPage, "");
    }
    const LONG atEnd = Position();
    {
        SCOPED_TRACE("at the end, new lines still do not move the view");
        append(5);
        expectView(atEnd, NewLinesBelowNote);
    }
    {
        SCOPED_TRACE("a line down shows one of them; the newest is still below");
        Scroll(SB_LINEDOWN);
        expectView(atEnd + 1, NewLinesBelowNote);
    }
    {
        SCOPED_TRACE("the slider at the last position: the newest line at the top");
        Scroll(SB_SLIDERPOSITION, total);
        expectView(total, "");
    }
    {
        SCOPED_TRACE("scrolled up, reading, the view stays");
        Scroll(SB_SLIDERPOSITION, 10);
        append(1);
        expectView(10, NewLinesBelowNote);
    }
}

// Query > Events on a fresh window: its 128 lines leave the view on the first
// ones, from event 0, with the note that more lie below.
TEST_F(MainWindowTest, QueryEventsOnAFreshWindowShowsItsFirstLines) {
    SimProcess sim({"--no-pacing"});
    Start(sim.path());
    SetRows(20);
    Command(IDM_QUERYEVENTS);
    PmProcessPending();  // the command is over, as the message loop sees it
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(WindowDataOf(hwndClient)->lineCount, 128);
    EXPECT_EQ(Position(), 1);
    // The rows from the first down; the status line took a row's room or two.
    const std::vector<std::string> rows = DrawnRows();
    ASSERT_EQ(static_cast<LONG>(rows.size()), WindowDataOf(hwndClient)->linesPerPage);
    ASSERT_GE(rows.size(), 10u);
    for (std::size_t n = 0; n < rows.size(); ++n)
        EXPECT_EQ(rows[n], FormatText("Event %d not set", static_cast<int>(n)));
    EXPECT_EQ(PmFrameNote(hwndFrame), NewLinesBelowNote);
}

TEST_F(MainWindowTest, ALogThatCannotBeWrittenIsShownFromMemory) {
    // Folders named like the log and the profile: neither can be written, even by root.
    prepareFolder = [] {
        fs::remove("mivra.ini");
        fs::create_directory("mivra.ini");
        fs::create_directory("mivra.log");
    };
    Start("unused");
    const std::vector<MessageBoxCall>& calls = PmMessageBoxCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().text, "Profile not created");  // the box stays; the log says why
    AppendLog(hwndClient, "Timers uploaded from CP290\n");
    WinUpdateWindow(hwndClient);
    const std::vector<std::string> rows = DrawnRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Log not saved to mivra.log: Is a directory");
    EXPECT_EQ(rows[1], "Profile mivra.ini not created: Is a directory");
    EXPECT_EQ(rows[2], "Timers uploaded from CP290");
    EXPECT_EQ(WindowDataOf(hwndClient)->lineCount, static_cast<LONG>(rows.size()));
    EXPECT_TRUE(fs::is_empty("mivra.log"));
}

TEST_F(MainWindowTest, ScrollingStopsAtTheEndsAndWaitsForTheRelease) {
    Start("/dev/null-cp290");
    for (int i = 1; i <= 100; ++i) AppendLog(hwndClient, "x\n");
    // No paint yet: no page size, so page steps stay where they are.
    WindowDataOf(hwndClient)->linesPerPage = 0;
    Scroll(SB_PAGEDOWN);
    EXPECT_EQ(Position(), 1);
    SetRows(20);
    struct Step {
        USHORT command;
        LONG slider;
        LONG position;
    } steps[] = {
        {SB_LINEUP, 0, 1},           {SB_LINEDOWN, 0, 2},   {SB_PAGEDOWN, 0, 22},
        {SB_PAGEUP, 0, 2},           {SB_PAGEUP, 0, 1},     {SB_SLIDERTRACK, 70, 1},
        {SB_SLIDERPOSITION, 95, 95}, {SB_PAGEDOWN, 0, 100}, {SB_LINEDOWN, 0, 100},
        {SB_ENDSCROLL, 5, 100},
    };
    for (const Step& s : steps) {
        Scroll(s.command, s.slider);
        EXPECT_EQ(Position(), s.position) << "command " << s.command;
    }
}

// Page Up, Page Down, F7, F8 and Ctrl+h do nothing: the accelerator table
// turns them into commands 3, 4 and 9000, which no handler takes; the log
// scrolls only with the scroll bar. (The frame's test covers the keys themselves.)
TEST_F(MainWindowTest, PageKeysF7F8AndCtrlHDoNothing) {
    Start("/dev/null-cp290");
    ASSERT_TRUE(HelpEnabled) << "the help library is copied beside the test program";
    for (int i = 1; i <= 100; ++i) AppendLog(hwndClient, FormatText("line %d\n", i));
    SetRows(20);
    Scroll(SB_SLIDERPOSITION, 50);
    ASSERT_EQ(WinSendMsg(HelpInstance, HM_DISPLAY_HELP, 0, 0), 0u);  // away from the index
    ASSERT_EQ(PmHelpShownPage(HelpInstance), "using-help");
    const std::string log = Log();
    for (const BuiltShortcut& key : PmShortcuts(hwndFrame)) {
        if (key.command != IDM_KEY_PAGEUP && key.command != IDM_KEY_PAGEDOWN &&
            key.command != IDM_HELP)
            continue;
        SCOPED_TRACE(key.keys);
        PmChooseMenuItem(hwndFrame, key.command);
        EXPECT_EQ(Position(), 50);
        WinUpdateWindow(hwndClient);
        EXPECT_EQ(DrawnRows().front(), "line 50");
        EXPECT_EQ(PmHelpShownPage(HelpInstance), "using-help");
    }
    EXPECT_EQ(Log(), log);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(MainWindowTest, HelpIndexShowsTheHelpIndex) {
    Start("/dev/null-cp290");
    ASSERT_TRUE(HelpEnabled) << "the help library is copied beside the test program";
    ASSERT_EQ(WinSendMsg(HelpInstance, HM_DISPLAY_HELP, 0, 0), 0u);  // away from the index
    ASSERT_EQ(PmHelpShownPage(HelpInstance), "using-help");
    PmChooseMenuItem(hwndFrame, IDM_HELPINDEX);
    EXPECT_EQ(PmHelpShownPage(HelpInstance), "index");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, LongLogScrollsPastSixteenBits) {
    Start("/dev/null-cp290");
    for (int i = 1; i <= 70000; ++i) AppendLog(hwndClient, FormatText("line %d\n", i));
    SetRows(10);
    Scroll(SB_SLIDERPOSITION, 66000);
    EXPECT_EQ(Position(), 66000);
    Scroll(SB_LINEDOWN);
    EXPECT_EQ(Position(), 66001);
    WinUpdateWindow(hwndClient);
    ASSERT_FALSE(DrawnRows().empty());
    EXPECT_EQ(DrawnRows().front(), "line 66001");
    EXPECT_EQ(PmFrameNote(hwndFrame), NewLinesBelowNote);
}

}  // namespace
