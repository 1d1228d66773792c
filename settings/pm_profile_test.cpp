/*
 * Runs the profile calls against real files and checks both what they return and the text left on
 * disk. The fixture gives each test a new temporary folder, so tests share no state and a count of
 * the folder's entries shows whether a write left a second file behind. An open handle keeps its
 * lines in memory, so tests that care about what reached the disk read the file directly or open
 * the profile again.
 */
#include "settings/pm_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    // mkdtemp writes the folder's final name over the X characters, so the template must be a
    // writable array. The ini path is only named here, not created, which leaves each test to
    // decide whether the file exists before the profile is opened.
    void SetUp() override {
        char tmpl[] = "/tmp/mivra-profile-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir / "mivra.ini";
    }
    // One test takes write permission from the folder. Without giving it back first, a user other
    // than root could not delete what is inside.
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // profile is opened on it.
    void WriteText(const std::string& text) { std::ofstream(path) << text; }
    std::string ReadText() {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    fs::path path;
};

TEST_F(ProfileTest, MissingFileIsCreatedEmptyAndKeysAreAbsent) {
    HINI ini = PrfOpenProfile(nullptr, path.string());
    ASSERT_NE(ini, nullptr);
    EXPECT_TRUE(fs::exists(path));
    // Starts nonzero so that the 0 checked below must have been written by the call.
    ULONG size = 99;
    EXPECT_FALSE(PrfQueryProfileSize(ini, "mivra", "BaseHouse", &size));
    EXPECT_EQ(size, 0u);
    std::string text;
    // A room of 2 is one character and its terminator; the default text passes through the same
    // cut as a stored value.
    EXPECT_EQ(PrfQueryProfileString(ini, "mivra", "BaseHouse", "A", text, 2), 1u);
    EXPECT_EQ(text, "A");
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, ReadsValuesOfItsOwnSectionOnly) {
    // The other section comes first and has the same key, so a lookup that ignored sections would
    // give Z. The blanks around the key and the value test trimming: " BaseHouse = C " must read
    // as "C".
    WriteText(
        "; written by hand\n[other]\nBaseHouse=Z\n\n[mivra]\n BaseHouse = C "
        "\nBaseComm=/dev/ttyUSB0\n");
    HINI ini = PrfOpenProfile(nullptr, path.string());
    ASSERT_NE(ini, nullptr);
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(ini, "mivra", "BaseHouse", &size));
    EXPECT_EQ(size, 2u);  // the letter and its terminator
    std::string text;
    PrfQueryProfileString(ini, "mivra", "BaseHouse", "A", text, 2);
    EXPECT_EQ(text, "C");
    PrfQueryProfileString(ini, "mivra", "BaseComm", "COM1", text, 4096);
    EXPECT_EQ(text, "/dev/ttyUSB0");
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, LongValueIsCutToTheRoomGiven) {
    WriteText("[mivra]\nBaseHouse=CDE\n");
    HINI ini = PrfOpenProfile(nullptr, path.string());
    std::string text;
    // "CDE" with maxChars 2 leaves room for one character, so the result is the copied length 1,
    // not the stored length 3.
    EXPECT_EQ(PrfQueryProfileString(ini, "mivra", "BaseHouse", "A", text, 2), 1u);
    EXPECT_EQ(text, "C");
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, WritesAddUpdateAndKeepForeignLines) {
    WriteText("; keep me\n[other]\nx=1\n");
    HINI ini = PrfOpenProfile(nullptr, path.string());
    ASSERT_NE(ini, nullptr);
    // The three writes take the three paths of the store: the first adds a blank line, the section
    // header and the key; the second inserts after the section's last line; the third replaces
    // that line where it stands.
    EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseHouse", "P"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseComm", "COM2"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseComm", "COM3"));
    PrfCloseProfile(ini);
    EXPECT_EQ(ReadText(), "; keep me\n[other]\nx=1\n\n[mivra]\nBaseHouse=P\nBaseComm=COM3\n");

    // A new run reads back what the last one wrote.
    ini = PrfOpenProfile(nullptr, path.string());
    std::string text;
    PrfQueryProfileString(ini, "mivra", "BaseComm", "COM1", text, 4096);
    EXPECT_EQ(text, "COM3");
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, ValueWithLineBreakStaysOneLine) {
    HINI ini = PrfOpenProfile(nullptr, path.string());
    // Each line break becomes a space, so the file gets the single line "BaseComm=COM1 [evil]
    // x=1".
    EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseComm", "COM1\n[evil]\nx=1"));
    PrfCloseProfile(ini);
    // Opened again because a section header smuggled into a value would only be seen once the
    // file's text is split into lines anew.
    ini = PrfOpenProfile(nullptr, path.string());
    ULONG size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(ini, "evil", "x", &size));
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, ProfileThatCannotBeCreatedGivesNoHandle) {
    // A folder that does not exist stops even root.
    EXPECT_EQ(PrfOpenProfile(nullptr, (dir / "missing" / "mivra.ini").string()), nullptr);
    // Root is not held back by permission bits, so this half runs for other users only. Read and
    // execute without write lets the path be looked up but no file be created in the folder.
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(PrfOpenProfile(nullptr, path.string()), nullptr);
    }
}

// Replacing a file whole could put a plain file where the link was, or give the new file a default
// mode; both are checked after the write.
TEST_F(ProfileTest, WritesGoThroughALinkAndKeepTheFileMode) {
    fs::create_directory(dir / "kept");
    const fs::path real = dir / "kept" / "settings.ini";
    std::ofstream(real) << "[mivra]\nBaseHouse=C\n";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, path);
    HINI ini = PrfOpenProfile(nullptr, path.string());
    EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseComm", "COM2"));
    PrfCloseProfile(ini);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadText(), "[mivra]\nBaseHouse=C\nBaseComm=COM2\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileTest, AWriteThatFailsPartWayKeepsBothSettings) {
    // Lines of the user's own make the file larger than the disk has room for.
    const std::string old =
        "; " + std::string(6000, 'x') + "\n[mivra]\nBaseHouse=C\nBaseComm=COM3\n";
    WriteText(old);
    HINI ini = PrfOpenProfile(nullptr, path.string());
    {
        // The text is over 6000 bytes, so a limit of 4096 stops the write before its end. The
        // braces keep the limit to this one call, outside the opening before it and the reading
        // after it.
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(PrfWriteProfileString(ini, "mivra", "BaseHouse", "P"));
    }
    PrfCloseProfile(ini);
    EXPECT_EQ(ReadText(), old);
    // One entry means that the failed write left no partial file beside the profile.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, AProfileInMemoryIsReadAndWrittenAsItsFileIsAndTouchesNoFile) {
    // Combines the awkward cases: a carriage return, the same key in another section, a blank line
    // before the next section, and a last line without a newline. The new BaseComm line goes right
    // after "BaseHouse = C", before the blank line, and COM4 in the other section stays.
    const std::string text =
        "; mine\r\n[other]\nBaseComm=COM4\n[mivra]\nBaseHouse = C\n\n[last]\nx=1";
    WriteText(text);
    HINI file = PrfOpenProfile(nullptr, path.string());
    HINI memory = OpenProfileText(text);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(ProfileText(memory), ProfileText(file));
    for (HINI ini : {file, memory}) {
        std::string house;
        PrfQueryProfileString(ini, "mivra", "BaseHouse", "A", house, 2);
        EXPECT_EQ(house, "C");
        EXPECT_TRUE(PrfWriteProfileString(ini, "mivra", "BaseComm", "/dev/ttyUSB0"));
    }
    EXPECT_EQ(ProfileText(memory), ReadText());
    PrfCloseProfile(file);
    PrfCloseProfile(memory);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, NullProfileIsHarmless) {
    // Starts nonzero, as a null profile must still set the size to 0, just as an absent key does.
    ULONG size = 7;
    EXPECT_FALSE(PrfQueryProfileSize(nullptr, "mivra", "BaseHouse", &size));
    EXPECT_EQ(size, 0u);
    std::string text;
    PrfQueryProfileString(nullptr, "mivra", "BaseComm", "COM1", text, 4096);
    EXPECT_EQ(text, "COM1");
    EXPECT_FALSE(PrfWriteProfileString(nullptr, "mivra", "BaseComm", "COM2"));
    EXPECT_FALSE(PrfCloseProfile(nullptr));
}

}  // namespace
