#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/as_unprivileged_user.h"
#include "files/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Old contents that any mix with the new ones would show.
const std::string OldText = std::string(3000, 'o') + "end of the old file\n";

class ReplaceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mivra-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder / "mivra.ini";
        WriteText(file, OldText);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    // As root, the folder and the file become nobody's, who then checks them.
    void HandOver() const {
        if (::geteuid() != 0) return;
        ASSERT_EQ(::chown(folder.c_str(), NobodyId, NobodyId), 0);
        ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
    }
    // The folder holds the file alone: no file beside it was left behind.
    void ExpectOnlyTheFile() const {
        std::string names;
        for (const auto& entry : fs::directory_iterator(folder))
            names += entry.path().filename().string() + " ";
        EXPECT_EQ(names, file.filename().string() + " ");
    }
    fs::path folder;
    fs::path file;
};

TEST_F(ReplaceFileTest, NewContentsReplaceTheOldOnesWhole) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ReplaceFileWhole(file.string(), std::string_view("short\n")), "");
    EXPECT_EQ(ReadText(file), "short\n");
    EXPECT_EQ(ModeOf(file), 0640u);  // the file's mode is kept
    ExpectOnlyTheFile();
}

TEST_F(ReplaceFileTest, AWriteThatFailsPartWayLeavesTheOldBytes) {
    // Half the new contents reach the stream, then the writer fails.
    const ContentsWriter failsHalfWay = [](std::FILE* out) {
        const std::string half(2000, 'n');
        std::fwrite(half.data(), 1, half.size(), out);
        std::fflush(out);
        return false;
    };
    EXPECT_NE(ReplaceFileWhole(file.string(), failsHalfWay), "");
    EXPECT_EQ(ReadText(file), OldText);
    ExpectOnlyTheFile();
}

TEST_F(ReplaceFileTest, AFullDiskPartWayLeavesTheOldBytes) {
    // The largest file this process may write stands for a disk that fills
    // up while the new contents go out: the kernel refuses the rest (EFBIG).
    std::string error;
    {
        const FileSizeLimit limit(4096);
        error = ReplaceFileWhole(file.string(), std::string(100000, 'n'));
    }

    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadText(file), OldText);
    ExpectOnlyTheFile();
}

TEST_F(ReplaceFileTest, ALinkStaysAndTheFileItNamesIsReplaced) {
    fs::create_directory(folder / "real");
    const fs::path real = folder / "real" / "settings.ini";
    WriteText(real, OldText);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(file);
    fs::create_symlink("real/settings.ini", file);  // relative to the link's folder

    EXPECT_EQ(ReplaceFileWhole(file.string(), std::string_view("new\n")), "");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadText(real), "new\n");
    EXPECT_EQ(ModeOf(real), 0600u);
    EXPECT_EQ(fs::directory_iterator(folder / "real")->path(), real);  // nothing beside it
}

TEST_F(ReplaceFileTest, AStopSignalDuringTheWriteEndsTheProgramOnlyOnceTheFileIsReplaced) {
    // A Ctrl-C or a kill that lands while the new contents go out.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);
        const std::string error = ReplaceFileWhole(file.string(), [](std::FILE* out) {
            std::fputs("new, ", out);
            std::fflush(out);
            ::kill(::getpid(), SIGTERM);
            return std::fputs("and whole\n", out) >= 0;
        });
        ::_exit(error.empty() ? 0 : 1);  // not reached: the signal ends it first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(ReadText(file), "new, and whole\n");
    ExpectOnlyTheFile();
}

TEST_F(ReplaceFileTest, ANewFileGetsTheUsualMode) {
    const mode_t mask = ::umask(022);
    const fs::path created = folder / "new.tmr";
    EXPECT_EQ(ReplaceFileWhole(created.string(), std::string_view("x")), "");
    ::umask(mask);
    EXPECT_EQ(ReadText(created), "x");
    EXPECT_EQ(ModeOf(created), 0644u);
}

TEST_F(ReplaceFileTest, AFileThatMayNotBeWrittenStaysAsItIs) {
    fs::permissions(file, fs::perms::owner_read);
    HandOver();
    EXPECT_EQ(AsUnprivilegedUser([this] {
                  const std::string error =
                      ReplaceFileWhole(file.string(), std::string_view("new\n"));
                  return error.find("Permission denied") == std::string::npos ? "wrote: " + error
                                                                              : std::string();
              }),
              "");
    EXPECT_EQ(ReadText(file), OldText);
    ExpectOnlyTheFile();
}

TEST_F(ReplaceFileTest, AFolderThatMayNotBeWrittenGetsTheFileWrittenInPlace) {
    HandOver();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(
        AsUnprivilegedUser([this]() -> std::string {
            if (const std::string error =
                    ReplaceFileWhole(file.string(), std::string_view("short\n"));
                !error.empty())
                return error;
            // A file that is not there yet cannot be made in such a folder.
            if (ReplaceFileWhole((folder / "new.ini").string(), std::string_view("x")).empty())
                return "made a file in a read-only folder";
            return {};
        }),
        "");
    EXPECT_EQ(ReadText(file), "short\n");  // cut to the new length
    EXPECT_FALSE(fs::exists(folder / "new.ini"));
}

// However the writer leaves its stream, the file holds every byte it wrote, by
// either way of writing: a new file renamed over the old one, or the old file
// rewritten in place because its folder may not be written.
TEST_F(ReplaceFileTest, TheFileHoldsWhatTheWriterWroteWhereverItLeftItsStream) {
    struct Case {
        const char* name;
        ContentsWriter write;
        std::string expected;
    };
    const Case cases[] = {
        {"left at its end", [](std::FILE* out) { return std::fputs("short\n", out) >= 0; },
         "short\n"},
        {"rewound when done",
         [](std::FILE* out) {
             const bool written = std::fputs("records\n", out) >= 0 && std::fflush(out) == 0;
             std::rewind(out);
             return written;
         },
         "records\n"},
        {"moved back and written over",
         [](std::FILE* out) {
             std::fputs("0123456789", out);
             std::fseek(out, 2, SEEK_SET);
             return std::fputs("ab", out) >= 0;
         },
         "01ab456789"},
        {"moved past the end",
         [](std::FILE* out) {
             std::fseek(out, 3, SEEK_SET);
             return std::fputs("x", out) >= 0;
         },
         std::string("\0\0\0x", 4)},
        {"nothing written", [](std::FILE*) { return true; }, ""},
    };
    HandOver();
    for (const bool folderWritable : {true, false}) {
        fs::permissions(folder, folderWritable ? fs::perms::owner_all
                                               : fs::perms::owner_read | fs::perms::owner_exec);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (folderWritable ? ", renamed" : ", in place"));
            WriteText(file, OldText);
            EXPECT_EQ(AsUnprivilegedUser([&] { return ReplaceFileWhole(file.string(), c.write); }),
                      "");
            EXPECT_EQ(ReadText(file), c.expected);
            ExpectOnlyTheFile();
        }
    }
}

// In place there is no file beside to throw away: a write that fails part way
// puts the old bytes back.
TEST_F(ReplaceFileTest, AFailedWriteInPlaceLeavesTheOldBytes) {
    struct Case {
        const char* name;
        ContentsWriter write;
        std::string reason;
    };
    const Case cases[] = {
        {"the writer fails half way",
         [](std::FILE* out) {
             std::fputs(std::string(2000, 'n').c_str(), out);
             std::fflush(out);
             return false;
         },
         "cannot write"},
        // The largest file this process may write stands for a disk that fills
        // up while the new bytes go out over the old ones.
        {"the disk fills up part way",
         [](std::FILE* out) { return std::fputs(std::string(100000, 'n').c_str(), out) >= 0; },
         "File too large"},
    };
    HandOver();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
                      const FileSizeLimit limit(4096);
                      const std::string error = ReplaceFileWhole(file.string(), c.write);
                      if (error.find(c.reason) == std::string::npos) return "said: " + error;
                      return {};
                  }),
                  "");
        EXPECT_EQ(ReadText(file), OldText);
        ExpectOnlyTheFile();
    }
}

// Someone plants a link in a shared folder such as /tmp, naming one of the
// user's files. Whether it is followed depends on who owns the link and the
// folder, as with the kernel's protected links; every link of a chain counts.
TEST_F(ReplaceFileTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
    constexpr uid_t SomeoneElse = 4242;
    struct Case {
        const char* name;
        mode_t sharedMode;
        uid_t linkOwner;
        bool throughOwnLink;  // the user's own link in a private folder names the planted one
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky world-writable folder", 01777, SomeoneElse, false, false},
        {"the same, reached through the user's own link", 01777, SomeoneElse, true, false},
        {"the folder owner's link there", 01777, 0, false, true},
        {"the user's own link there", 01777, NobodyId, false, true},
        {"another user's link in a folder that is not sticky", 0777, SomeoneElse, false, true},
        {"another user's link in a sticky folder others may not write", 01755, SomeoneElse, false,
         true},
    };
    HandOver();
    const fs::path shared = folder / "shared";
    const fs::path planted = shared / "week.tmr";
    const fs::path own = folder / "mine.tmr";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove(own);
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), c.sharedMode), 0);
        fs::create_symlink(file, planted);
        ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
        if (c.throughOwnLink) {
            fs::create_symlink(planted, own);
            ASSERT_EQ(::lchown(own.c_str(), NobodyId, NobodyId), 0);
        }
        WriteText(file, OldText);
        ASSERT_EQ(::chown(file.c_str(), NobodyId, NobodyId), 0);
        const std::string name = (c.throughOwnLink ? own : planted).string();
        const std::string error =
            AsUnprivilegedUser([&] { return ReplaceFileWhole(name, std::string_view("new\n")); });
        if (c.followed) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ReadText(file), "new\n");
        } else {
            EXPECT_NE(error.find("a link another user made in a shared folder"), std::string::npos)
                << error;
            EXPECT_EQ(ReadText(file), OldText);
        }
        EXPECT_TRUE(fs::is_symlink(planted));
    }
    fs::remove_all(shared);
    fs::remove(own);
}

TEST_F(ReplaceFileTest, DevicesAreWrittenInPlaceAndFoldersNotAtAll) {
    // Even for root, nothing is made beside a device, and /dev/full stays itself.
    EXPECT_EQ(ReplaceFileWhole("/dev/null", std::string_view("x")), "");
    EXPECT_NE(ReplaceFileWhole("/dev/full", std::string_view("x")).find("No space left"),
              std::string::npos);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    fs::create_directory(folder / "a folder");
    EXPECT_NE(ReplaceFileWhole((folder / "a folder").string(), std::string_view("x")), "");
    EXPECT_TRUE(fs::is_directory(folder / "a folder"));
}

}  // namespace
