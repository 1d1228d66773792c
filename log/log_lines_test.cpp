// The log's rows as texts are appended, read back from anywhere in the file,
// and kept in memory when the file cannot be written.
#include "log/log_lines.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

class LogLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mivra-log-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override {
        CloseLogLines(log);
        fs::remove_all(folder);
    }
    std::string FileText() const {
        std::ifstream in(folder / "mivra.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> AllRows() const { return ReadLogRows(log, 0, LogRowCount(log)); }

    fs::path folder;
    LogLines log;
};

TEST_F(LogLinesTest, RowsFollowNewlinesAndLongLinesAcrossAppends) {
    const std::string full(LogRowRoom, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"one newline", {"a\n", "b\n"}, {"a", "b"}},
        {"no newline waits for the one that ends it",
         {"no newline", " ends it\n"},
         {"no newline ends it"}},
        {"an unended last line is not a row yet", {"a\nb"}, {"a"}},
        {"two newlines make an empty row", {"two\n\n", "x\n"}, {"two", "", "x"}},
        {"a long line goes on in the next row",
         {std::string(5000, 'y') + "\n"},
         {std::string(LogRowRoom, 'y'), std::string(5000 - LogRowRoom, 'y')}},
        {"a long line made of several texts",
         {std::string(3000, 'z'), std::string(3000, 'z'), "\n"},
         {std::string(LogRowRoom, 'z'), std::string(6000 - LogRowRoom, 'z')}},
        {"a full row with its newline is one row", {full + "\n", "next\n"}, {full, "next"}},
        {"a full row at the end waits for what follows", {full}, {}},
        {"empty texts change nothing", {"", "a\n", ""}, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLogLines(log, (folder / "mivra.log").string());
        std::string written;
        for (const std::string& text : c.texts) {
            EXPECT_FALSE(AddLogText(log, text));
            written += text;
        }
        EXPECT_EQ(AllRows(), c.rows);
        EXPECT_EQ(FileText(), written);  // the file holds the texts unchanged, at once
        EXPECT_TRUE(log.failure.empty());
    }
}

TEST_F(LogLinesTest, ReadsJustTheRowsAskedForAnywhere) {
    OpenLogLines(log, (folder / "mivra.log").string());
    for (int i = 1; i <= 1000; ++i) AddLogText(log, "line " + std::to_string(i) + "\n");
    AddLogText(log, "unended");
    EXPECT_EQ(LogRowCount(log), 1000u);
    EXPECT_EQ(ReadLogRows(log, 0, 2), (std::vector<std::string>{"line 1", "line 2"}));
    EXPECT_EQ(ReadLogRows(log, 499, 2), (std::vector<std::string>{"line 500", "line 501"}));
    EXPECT_EQ(ReadLogRows(log, 998, 5), (std::vector<std::string>{"line 999", "line 1000"}));
    EXPECT_TRUE(ReadLogRows(log, 1000, 5).empty());
    EXPECT_TRUE(ReadLogRows(log, 5, 0).empty());
}

TEST_F(LogLinesTest, ALogThatCannotBeCreatedIsKeptInMemoryUnderWhy) {
    // A folder named like the log cannot be written, even by root.
    fs::create_directory(folder / "mivra.log");
    OpenLogLines(log, (folder / "mivra.log").string());
    EXPECT_EQ(log.failure, "Is a directory");
    const std::string note =
        "Log not saved to " + (folder / "mivra.log").string() + ": Is a directory";
    EXPECT_EQ(AllRows(), std::vector<std::string>{note});
    EXPECT_FALSE(AddLogText(log, "Timers uploaded from CP290\n"));
    EXPECT_FALSE(AddLogText(log, "two\n\n"));
    EXPECT_EQ(AllRows(), (std::vector<std::string>{note, "Timers uploaded from CP290", "two", ""}));
    EXPECT_TRUE(fs::is_empty(folder / "mivra.log"));
}

TEST_F(LogLinesTest, AFullDiskMovesTheLogToMemoryWithNothingLost) {
    // /dev/full takes no byte, for root as for anyone.
    OpenLogLines(log, "/dev/full");
    ASSERT_TRUE(log.failure.empty());
    EXPECT_TRUE(AddLogText(log, "first\n"));
    EXPECT_FALSE(AddLogText(log, "second\n"));
    const std::string note = "Log not saved to /dev/full: No space left on device";
    EXPECT_EQ(AllRows(), (std::vector<std::string>{note, "first", "second"}));
}

TEST_F(LogLinesTest, ALinkOrAPipeAtTheLogsNameIsNeitherFollowedNorWritten) {
    // Planted by someone who may write into the folder: a link naming a file of
    // the user's, or a pipe that would stop the program once it is full.
    const fs::path precious = folder / "precious";
    std::ofstream(precious) << "the user's own text\n";
    const std::string name = (folder / "mivra.log").string();
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"it is a symbolic link", [&] { fs::create_symlink("precious", name); }},
        {"it is not a file", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
    };
    for (const auto& [why, plant] : cases) {
        SCOPED_TRACE(why);
        fs::remove(name);
        plant();
        OpenLogLines(log, name);
        EXPECT_EQ(log.failure, why);
        // More than a pipe holds: the program never waits on one.
        EXPECT_FALSE(AddLogText(log, std::string(100000, 'x') + "\n"));
        EXPECT_FALSE(AddLogText(log, "Timers uploaded from CP290\n"));
        const std::size_t rows = LogRowCount(log);
        ASSERT_GE(rows, 2u);
        EXPECT_EQ(ReadLogRows(log, 0, 1),
                  std::vector<std::string>{"Log not saved to " + name + ": " + why});
        EXPECT_EQ(ReadLogRows(log, rows - 1, 1),
                  std::vector<std::string>{"Timers uploaded from CP290"});
        CloseLogLines(log);
    }
    std::ifstream in(precious);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "the user's own text\n");
}

TEST_F(LogLinesTest, ASecondProgramInTheFolderLeavesTheFirstOnesLogWhole) {
    const std::string name = (folder / "mivra.log").string();
    OpenLogLines(log, name);
    AddLogText(log, "first program, line 1\n");
    {
        LogLines second;  // its own open file, as another process has
        OpenLogLines(second, name);
        EXPECT_EQ(second.failure, "in use by another program");
        EXPECT_FALSE(AddLogText(second, "second program\n"));
        EXPECT_EQ(
            ReadLogRows(second, 0, 5),
            (std::vector<std::string>{"Log not saved to " + name + ": in use by another program",
                                      "second program"}));
        AddLogText(log, "first program, line 2\n");
    }
    EXPECT_EQ(FileText(), "first program, line 1\nfirst program, line 2\n");
    EXPECT_EQ(AllRows(),
              (std::vector<std::string>{"first program, line 1", "first program, line 2"}));

    // Once the first has ended, the next start has the file, empty, to itself.
    CloseLogLines(log);
    LogLines next;
    OpenLogLines(next, name);
    EXPECT_TRUE(next.failure.empty()) << next.failure;
    EXPECT_EQ(FileText(), "");
}

TEST_F(LogLinesTest, AFileThatFillsUpPartWayKeepsWhatItHadAndTheRest) {
    // A file size limit stops the file in the middle of a text, as a disk that
    // fills up does; its signal is ignored so that the write fails instead.
    OpenLogLines(log, (folder / "mivra.log").string());
    AddLogText(log, "line 1\n");
    AddLogText(log, "line 2\nline");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool moved = AddLogText(log, " 3 is longer than the file may grow\n");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(moved);
    EXPECT_EQ(log.failure, "File too large");
    EXPECT_FALSE(AddLogText(log, "line 4\n"));
    const std::string note =
        "Log not saved to " + (folder / "mivra.log").string() + ": File too large";
    EXPECT_EQ(AllRows(),
              (std::vector<std::string>{note, "line 1", "line 2",
                                        "line 3 is longer than the file may grow", "line 4"}));
    EXPECT_EQ(FileText().substr(0, 18), "line 1\nline 2\nline");  // what the file took stays there
}

}  // namespace
