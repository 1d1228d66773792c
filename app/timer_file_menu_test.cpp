/*
 * Drives the File menu's timer-file functions against real files and compares the table in memory,
 * the bytes on disk, the changed flag, the log and the title bar. A log window supplies a new
 * folder and a reset program state, and a responder stands in for the user at the file dialog, so
 * it has to be installed before a command that opens one. Tests fill the table, the file or both
 * with a recognisable byte, run Open, Save or Save As, then check which side the bytes ended up
 * on. Failed saves must leave the changed flag set and add one log line naming the file.
 */
#include "app/timer_file_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/program_table.h"
#include "app/test_log_window.h"
#include "app/window_data.h"
#include "files/file_size_limit.h"
#include "link/test_frames.h"
#include "link/timer_table.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"
#include "tools/rerun_as_nobody.h"

namespace fs = std::filesystem;

namespace {

// The size of a completely saved table: one fixed-size record per entry, with no header, whether
// or not the entries are in use.
constexpr std::size_t TableBytes = TimerEventCount * TimerFrameSize;

// Reads through a stream of its own, so it sees what has reached the file and not what the
// program's stream still buffers. A file that cannot be opened gives an empty vector, which then
// fails the comparison with a whole table.
std::vector<Byte> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the caller's next step opens it.
void WriteFile(const fs::path& path, const std::vector<Byte>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The bytes a save of the present table should produce, entry 0 first. It reads the table at the
// moment of the call, so a test that changes the table after saving has to compare before that.
std::vector<Byte> TableImage() {
    std::vector<Byte> bytes;
    for (const TimerFrame& entry : TimerTable) {
        const TimerFrameBytes record = ToBytes(entry);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Needs no fixture: the log window's destructor resets the table too, so tests that ran earlier in
// the same process leave nothing behind here.
TEST(ProgramTable, StartsAllZeroAndUnchanged) {
    for (const TimerFrame& entry : TimerTable) {
        const TimerFrameBytes bytes = ToBytes(entry);
        for (Byte b : bytes) EXPECT_EQ(b, 0);
    }
    EXPECT_FALSE(EventsChanged);
}

// The main window's timer-file state in the log window's fresh folder, with
// the file dialog answered by the test.
class TimerFilesTest : public ::testing::Test {
  protected:
    // The window is a member, so its folder and WindowData exist by now. The test window's
    // WM_CREATE leaves the timer file alone, hence the call to InitTimerFile here.
    void SetUp() override {
        data_ = WindowDataOf(window_.client());
        ASSERT_NE(data_, nullptr);
        InitTimerFile(*data_);
    }
    // Runs before the window member is destroyed. That order matters twice: the responder may hold
    // a pointer to this fixture, and WM_DESTROY deletes the WindowData that data_ points to.
    void TearDown() override {
        PmSetFileDialogResponder(nullptr);
        CloseTimerFile(*data_);
    }

    // The next file dialogs "choose" this path; what they were shown is kept.
    void Choose(const fs::path& path) {
        PmSetFileDialogResponder([this, path](FILEDLG& dlg) {
            // Copied before the answer is written in, so szFullFile here is still the initial
            // pattern the program passed and not the chosen path.
            shown_ = dlg;
            dlg.lReturn = static_cast<LONG>(DID_OK);
            dlg.szFullFile = path.string();
            return true;
        });
    }
    void Cancel() {
        PmSetFileDialogResponder([](FILEDLG& dlg) {
            dlg.lReturn = static_cast<LONG>(DID_CANCEL);
            return true;
        });
    }
    // The dialog never appeared, whatever its record says.
    void DialogFails() {
        // The record claims DID_OK and a name, so only the null window handle tells the caller to
        // give up. Code that looked at the record alone would take the path below.
        PmSetFileDialogResponder([](FILEDLG& dlg) {
            dlg.lReturn = static_cast<LONG>(DID_OK);
            dlg.szFullFile = "/tmp/never.tmr";
            return false;
        });
    }

    std::string Title() const {
        return WinQueryWindowText(WinWindowFromID(window_.frame(), FID_TITLEBAR));
    }
    // An empty name gives the folder with a trailing separator, which the title test uses to build
    // its expected text.
    fs::path InFolder(const std::string& name) const { return window_.folder() / name; }
    // Names directly in the folder, without descending. A set makes two listings comparable
    // whatever order the directory returns them in.
    std::set<std::string> FolderNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(window_.folder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TestLogWindow window_;
    WindowData* data_ = nullptr;
    // Filled only by the responder that Choose installs; empty means no such dialog has been shown
    // since the last reset.
    std::optional<FILEDLG> shown_;
};

TEST_F(TimerFilesTest, StartMakesUntitledCurrentAndReadsWhatItHolds) {
    // A new, empty folder: "untitled.tmr" is created empty; the table stays empty.
    EXPECT_EQ(data_->timerFileName, "untitled.tmr");
    ASSERT_TRUE(data_->timerFile);
    EXPECT_TRUE(fs::exists(InFolder("untitled.tmr")));
    EXPECT_EQ(fs::file_size(InFolder("untitled.tmr")), 0u);
    EXPECT_EQ(TimerTable[0], TimerFrame{});

    // A schedule saved there before is the table at start, as after Open, and a
    // Save before anything else writes it back unchanged.
    CloseTimerFile(*data_);
    // A non-zero fill tells a loaded table from the empty one. Checking entries 0 and 127 covers
    // both ends, and comparing the file with these bytes after the save would expose zeros written
    // over it.
    const std::vector<Byte> saved(TableBytes, 0x11);
    WriteFile(InFolder("untitled.tmr"), saved);
    InitTimerFile(*data_);
    EXPECT_EQ(TimerTable[0], Filled(0x11));
    EXPECT_EQ(TimerTable[127], Filled(0x11));
    EXPECT_FALSE(EventsChanged);  // as after Open: nothing to save yet
    SaveTimerFile(window_.client());
    EXPECT_EQ(FileBytes(InFolder("untitled.tmr")), saved);
    EXPECT_EQ(window_.LogText(), "");
}

// The new file has 0 bytes and the table is all zero, so the save must grow the file to the full
// table size instead of skipping empty entries.
TEST_F(TimerFilesTest, SaveRightAfterStartWritesZerosAndClearsTheFlag) {
    EventsChanged = true;
    SaveTimerFile(window_.client());
    EXPECT_EQ(FileBytes(InFolder("untitled.tmr")), std::vector<Byte>(TableBytes, 0x00));
    EXPECT_FALSE(EventsChanged);
    EXPECT_EQ(window_.LogText(), "");
}

TEST_F(TimerFilesTest, SaveWithoutACurrentFileKeepsTheFlagAndSaysSo) {
    // Drops the stream but keeps the name, which is why the log line can still say untitled.tmr.
    data_->timerFile.reset();
    EventsChanged = true;
    SaveTimerFile(window_.client());
    EXPECT_TRUE(EventsChanged);
    EXPECT_EQ(window_.LogText(), "Timers not saved to untitled.tmr\n");
}

// Open and Save As show the same dialog, with the same title, options and
// initial name.
TEST_F(TimerFilesTest, OpenAndSaveAsShowTheSameFileDialog) {
    Choose(InFolder("a.tmr"));
    EXPECT_EQ(RunTimerFileDialog(window_.client()), InFolder("a.tmr").string());
    ASSERT_TRUE(shown_.has_value());
    EXPECT_EQ(shown_->pszTitle, "Mivra FIle Dialog");
    EXPECT_EQ(shown_->szFullFile, "*.tmr");
    EXPECT_EQ(shown_->fl, FDS_CENTER | FDS_OPEN_DIALOG);
    EXPECT_NE(shown_->cbSize, 0u);

    std::vector<FILEDLG> seen;
    for (const auto command : {&OpenTimerFile, &SaveTimerFileAs}) {
        // Cleared before each command, so a dialog seen earlier cannot pass for one this command
        // failed to show. By the second command a.tmr is current, yet the dialog must again start
        // from the pattern.
        shown_.reset();
        command(window_.client());
        ASSERT_TRUE(shown_.has_value());
        seen.push_back(*shown_);
    }
    EXPECT_EQ(seen[0].cbSize, seen[1].cbSize);
    EXPECT_EQ(seen[0].fl, seen[1].fl);
    EXPECT_EQ(seen[0].pszTitle, seen[1].pszTitle);
    EXPECT_EQ(seen[0].szFullFile, seen[1].szFullFile);

    Cancel();
    EXPECT_EQ(RunTimerFileDialog(window_.client()), std::nullopt);
    DialogFails();
    EXPECT_EQ(RunTimerFileDialog(window_.client()), std::nullopt);
}

// The name chosen is the file's name: nothing is added to it.
TEST_F(TimerFilesTest, SaveAsAndOpenTakeTheNameAsChosen) {
    fs::create_directory(InFolder("week.d"));
    // The second name has a dot in its folder but none in its file name, which would mislead code
    // that looked for an extension in the whole path. The third has another extension, which must
    // not be replaced.
    for (const char* typed : {"evenings", "week.d/evenings", "holiday.bak", "plain.tmr"}) {
        SCOPED_TRACE(typed);
        Choose(InFolder(typed));
        SaveTimerFileAs(window_.client());
        EXPECT_EQ(data_->timerFileName, InFolder(typed).string());
        EXPECT_EQ(Title(), "Mivra - " + InFolder(typed).string());
        EXPECT_EQ(FileBytes(InFolder(typed)), TableImage());
    }
    EXPECT_FALSE(fs::exists(InFolder("evenings.tmr")));

    Choose(InFolder("morning"));
    OpenTimerFile(window_.client());
    EXPECT_EQ(data_->timerFileName, InFolder("morning").string());
    EXPECT_TRUE(fs::exists(InFolder("morning")));
    EXPECT_FALSE(fs::exists(InFolder("morning.tmr")));
}

// The file keeps the name as chosen; the title bar shows its control bytes
// as \xHH instead of breaking the line or obeying an escape sequence.
TEST_F(TimerFilesTest, TheTitleShowsAFileNamesControlBytesPrintable) {
    const fs::path path = InFolder("two\nlines\x1b[2J.tmr");
    Choose(path);
    SaveTimerFileAs(window_.client());
    EXPECT_EQ(data_->timerFileName, path.string());
    EXPECT_EQ(FileBytes(path), TableImage());
    // Only the control bytes are rewritten: the newline becomes \x0A and the escape byte \x1B,
    // while the printable "[2J" after it stays. The doubled backslashes stand for single ones in
    // the title.
    EXPECT_EQ(Title(), "Mivra - " + InFolder("").string() + "two\\x0Alines\\x1B[2J.tmr");
}

TEST_F(TimerFilesTest, OpenReadsWholeRecordsAndMakesTheFileCurrent) {
    struct Case {
        const char* name;
        std::size_t fileBytes;  // of a file whose every byte is 0x22
        int replaced;
    };
    const Case cases[] = {
        {"a full file", TableBytes, 128},
        {"three records and part of a fourth", 3 * TimerFrameSize + 10, 3},
        {"an empty file", 0, 0},
        {"a longer file", TableBytes + 2 * TimerFrameSize, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0xAA marks entries that the load did not touch. With three records and 10 bytes in the
        // file, entries 0 to 2 become 0x22 and entry 3 must stay 0xAA throughout, not just in its
        // unread part.
        TimerTable.fill(Filled(0xAA));
        EventsChanged = true;
        const fs::path path = InFolder(std::string(c.name) + ".tmr");
        WriteFile(path, std::vector<Byte>(c.fileBytes, 0x22));
        Choose(path);
        OpenTimerFile(window_.client());
        for (int n = 0; n < TimerEventCount; ++n) {
            ASSERT_EQ(TimerTable[static_cast<std::size_t>(n)], Filled(n < c.replaced ? 0x22 : 0xAA))
                << "entry " << n;
        }
        EXPECT_TRUE(EventsChanged);  // Open leaves the flag alone
        EXPECT_EQ(data_->timerFileName, path.string());
        EXPECT_EQ(TitleFileName, path.string());
        EXPECT_EQ(Title(), "Mivra - " + path.string());
        EXPECT_EQ(fs::file_size(path), c.fileBytes);  // opening never shortens a file
    }
    EXPECT_EQ(window_.LogText(), "");
}

TEST_F(TimerFilesTest, OpenOfANewNameCreatesItAndKeepsTheTable) {
    TimerTable.fill(Filled(0x33));
    const fs::path path = InFolder("new.tmr");
    Choose(path);
    OpenTimerFile(window_.client());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(TimerTable[127], Filled(0x33));
    EXPECT_EQ(Title(), "Mivra - " + path.string());

    // The save shows that the new file really became current: its 0 bytes become the 0x33 table
    // that was kept in memory.
    SaveTimerFile(window_.client());
    EXPECT_EQ(FileBytes(path), TableImage());
}

TEST_F(TimerFilesTest, OpenOfAFileThatMayNotBeWrittenReadsItAndNeverEmptiesIt) {
    // Permission bits do not stop root, so as root the body runs in a second process as nobody,
    // and this one only reports its result.
    if (geteuid() == 0) {
        // Root may write into any file: the test is nobody's.
        const unprivileged::Rerun rerun = unprivileged::RerunCurrentTestAsNobody();
        if (!rerun.ran) GTEST_SKIP() << "root may write into any file, and " << rerun.reason;
        EXPECT_TRUE(unprivileged::PassedOnce(rerun)) << "as nobody:\n" << rerun.output;
        return;
    }
    const fs::path path = InFolder("read-only.tmr");
    std::vector<Byte> bytes(TableBytes, 0);
    // Bytes run from 0 to 250 and start again, so byte 251 is 0. Unlike a single fill value, this
    // also shows bytes loaded into the wrong place.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<Byte>(i % 251);
    WriteFile(path, bytes);
    // Comes after the write, which these permissions would refuse.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Choose(path);
    OpenTimerFile(window_.client());
    EXPECT_EQ(TableImage(), bytes);
    EXPECT_EQ(FileBytes(path), bytes);
    EventsChanged = true;
    SaveTimerFile(window_.client());
    EXPECT_TRUE(EventsChanged);
    EXPECT_NE(window_.LogText().find("Timers not saved to " + path.string() + "\n"),
              std::string::npos);
}

// A timer file shared in a folder that belongs to someone else: the user may
// write the file but not the folder, so Save writes it in place. After the
// save the file holds the whole table, and a second save does too.
TEST_F(TimerFilesTest, SaveInAFolderThatMayNotBeWrittenKeepsTheWholeTable) {
    if (geteuid() == 0) {
        // Root may write into any folder: the test is nobody's.
        const unprivileged::Rerun rerun = unprivileged::RerunCurrentTestAsNobody();
        if (!rerun.ran) GTEST_SKIP() << "root may write into any folder, and " << rerun.reason;
        EXPECT_TRUE(unprivileged::PassedOnce(rerun)) << "as nobody:\n" << rerun.output;
        return;
    }
    const fs::path shared = InFolder("shared");
    fs::create_directory(shared);
    const fs::path path = shared / "week.tmr";
    WriteFile(path, std::vector<Byte>(TableBytes, 0x11));
    // Without write permission on the folder its files can be opened, but none can be created,
    // renamed or removed there. A save that puts a new file in place of the old one therefore
    // cannot work.
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_exec);
    Choose(path);
    OpenTimerFile(window_.client());
    // The second round saves through whatever stream the first one left current, so a save that
    // works only once fails at 0x33.
    for (const Byte fill : {Byte{0x22}, Byte{0x33}}) {
        SCOPED_TRACE(static_cast<int>(fill));
        TimerTable.fill(Filled(fill));
        EventsChanged = true;
        SaveTimerFile(window_.client());
        EXPECT_EQ(FileBytes(path), std::vector<Byte>(TableBytes, fill));
        EXPECT_FALSE(EventsChanged);
    }
    EXPECT_EQ(window_.LogText(), "");
    // Gives back write permission, without which week.tmr could not be deleted from the folder.
    fs::permissions(shared, fs::perms::owner_all);
}

// A file name with control bytes (a name chosen in the file dialog) is shown
// printable in the log, as every name from outside is.
TEST_F(TimerFilesTest, AFailedSaveNamesTheFilePrintably) {
    // The missing folder makes the open fail, but OpenTimerFile has set the name by then. The
    // later save has no stream and still reports this path.
    const fs::path path = InFolder("no such folder") / "week\x1b[2J\x07.tmr";
    Choose(path);
    OpenTimerFile(window_.client());
    EventsChanged = true;
    SaveTimerFile(window_.client());
    EXPECT_TRUE(EventsChanged);
    const std::string shown = (InFolder("no such folder") / "week\\x1B[2J\\x07.tmr").string();
    EXPECT_EQ(window_.LogText(), "Timers not saved to " + shown + "\n");
}

TEST_F(TimerFilesTest, OpenCancelledOnlyRefreshesTheTitle) {
    TimerTable.fill(Filled(0x44));
    // A value no file has, so the check below proves that Open sets the title even when no path
    // was chosen.
    TitleFileName = "stale";
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "dialog failed" : "cancelled");
        if (fails)
            DialogFails();
        else
            Cancel();
        OpenTimerFile(window_.client());
        EXPECT_EQ(data_->timerFileName, "untitled.tmr");
        EXPECT_TRUE(data_->timerFile);
        EXPECT_EQ(TitleFileName, "untitled.tmr");
        EXPECT_EQ(Title(), "Mivra - untitled.tmr");
        EXPECT_EQ(TimerTable[0], Filled(0x44));
    }
}

TEST_F(TimerFilesTest, SaveAsWritesTheTableWhereItCanAndSaysWhereItCannot) {
    fs::create_directory(InFolder("a folder.tmr"));
    // The parts are 200 and 104 characters, each an acceptable file name by itself; only the whole
    // path, at over 300, is long.
    const std::string longPath =
        (window_.folder() / std::string(200, 'd') / (std::string(100, 'f') + ".tmr")).string();
    fs::create_directory(window_.folder() / std::string(200, 'd'));
    ASSERT_GT(longPath.size(), 300u);

    struct Case {
        const char* name;
        std::string path;
        bool saved;
    };
    // Order matters for the first two: the second saves over the file the first created and made
    // current. /dev/full can be opened but refuses writes, while a folder cannot be opened for
    // writing at all.
    const Case cases[] = {
        {"a new file", InFolder("saved.tmr").string(), true},
        {"the current file's own name", InFolder("saved.tmr").string(), true},
        {"a path longer than 255 characters", longPath, true},
        {"a full disk", "/dev/full", false},
        {"a name that cannot be a file", InFolder("a folder.tmr").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows from case to case, so only the text added after this point is compared.
        const std::string logBefore = window_.LogText();
        TimerTable.fill(Filled(0x55));
        EventsChanged = true;
        Choose(c.path);
        SaveTimerFileAs(window_.client());
        // Holds for the failing cases too: the chosen name becomes current and goes into the title
        // before the save is tried.
        EXPECT_EQ(data_->timerFileName, c.path);
        EXPECT_EQ(Title(), "Mivra - " + c.path);
        EXPECT_EQ(EventsChanged, !c.saved);
        const std::string added = window_.LogText().substr(logBefore.size());
        if (c.saved) {
            EXPECT_EQ(added, "");
            EXPECT_EQ(FileBytes(c.path), TableImage());
        } else {
            EXPECT_EQ(added, "Timers not saved to " + c.path + "\n");
        }
    }
}

TEST_F(TimerFilesTest, SaveToAFullDiskKeepsTheFlag) {
    Choose("/dev/full");
    OpenTimerFile(window_.client());  // reads zeros, and /dev/full becomes current
    EventsChanged = true;
    SaveTimerFile(window_.client());
    EXPECT_TRUE(EventsChanged);
    EXPECT_EQ(window_.LogText(), "Timers not saved to /dev/full\n");
}

TEST_F(TimerFilesTest, ASaveThatFailsPartWayLeavesThePreviousScheduleWhole) {
    const std::vector<Byte> previous(TableBytes, 0x77);
    // Save has to go first. It reports the start-up name "untitled.tmr", whereas Save As makes the
    // full path current and would change what a later Save reports.
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As onto the file" : "Save");
        const std::string logBefore = window_.LogText();
        WriteFile(InFolder("untitled.tmr"), previous);
        const std::set<std::string> namesBefore = FolderNames();
        TimerTable.fill(Filled(0x55));
        EventsChanged = true;
        {
            // A disk that fills up after the first few records.
            const FileSizeLimit limit(5 * TimerFrameSize);
            if (saveAs) {
                Choose(InFolder("untitled.tmr"));
                SaveTimerFileAs(window_.client());
            } else {
                SaveTimerFile(window_.client());
            }
        }
        EXPECT_EQ(FileBytes(InFolder("untitled.tmr")), previous);
        EXPECT_TRUE(EventsChanged);
        const std::string name = saveAs ? InFolder("untitled.tmr").string() : "untitled.tmr";
        EXPECT_EQ(window_.LogText().substr(logBefore.size()), "Timers not saved to " + name + "\n");
        EXPECT_EQ(FolderNames(), namesBefore);  // nothing half-written was left beside it
    }
}

TEST_F(TimerFilesTest, ALinkedCurrentFileStaysCurrentAndEachSaveReachesItsFile) {
    fs::create_directory(InFolder("schedules"));
    const fs::path real = InFolder("schedules") / "house.tmr";
    WriteFile(real, std::vector<Byte>(TableBytes, 0x22));
    // Owner-only permissions, so that a save which replaces the file without carrying them over is
    // noticed.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = InFolder("link.tmr");
    fs::create_symlink(real, link);
    Choose(link);
    OpenTimerFile(window_.client());
    EXPECT_EQ(TimerTable[3], Filled(0x22));

    for (const Byte fill : {Byte{0x33}, Byte{0x44}}) {
        SCOPED_TRACE(static_cast<int>(fill));
        TimerTable.fill(Filled(fill));
        EventsChanged = true;
        SaveTimerFile(window_.client());
        EXPECT_FALSE(EventsChanged);
        // The link must survive as a link: replacing it with a plain file would leave house.tmr at
        // its old contents.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(FileBytes(real), TableImage());
        EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Title(), "Mivra - " + link.string());
        // The current stream is the file now under the name, not the one replaced.
        TimerTable.fill(TimerFrame{});
        EXPECT_EQ(LoadTimerTable(data_->timerFile.get(), TimerTable), TimerEventCount);
        EXPECT_EQ(TimerTable[127], Filled(fill));
    }
    EXPECT_EQ(window_.LogText(), "");
}

TEST_F(TimerFilesTest, SaveAsCancelledChangesNothing) {
    TimerTable.fill(Filled(0x66));
    EventsChanged = true;
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "dialog failed" : "cancelled");
        // Set in each round because a cancelled Save As, unlike a cancelled Open, returns before
        // it touches the title.
        TitleFileName = "as it was";
        if (fails)
            DialogFails();
        else
            Cancel();
        SaveTimerFileAs(window_.client());
        EXPECT_TRUE(EventsChanged);
        EXPECT_EQ(data_->timerFileName, "untitled.tmr");
        EXPECT_EQ(TitleFileName, "as it was");
        // Still 0 bytes: giving up the dialog must not fall back to saving under the current name.
        EXPECT_EQ(fs::file_size(InFolder("untitled.tmr")), 0u);
    }
}

}  // namespace
