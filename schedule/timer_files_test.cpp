#include "schedule/timer_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "link/fresh_program_folder.h"

namespace fs = std::filesystem;

namespace {

// Opening a name that holds no file makes it, empty, for the schedule to be
// saved to. In a folder others can write, a link may be planted at that name
// after the check for a file: the new file is made only where the name itself
// is, never at the end of a link.
TEST(TimerFiles, OpeningANewNameMakesItThereAndNeverThroughALink) {
    const FreshProgramFolder folder;

    FileStream file;
    EXPECT_FALSE(OpenCurrentTimerFile(file, "new.tmr"));
    ASSERT_TRUE(fs::is_regular_file(folder.path() / "new.tmr"));
    EXPECT_EQ(fs::file_size(folder.path() / "new.tmr"), 0u);

    // A link to a file that is not there yet: the name looks free.
    fs::create_symlink(folder.path() / "elsewhere.tmr", folder.path() / "planted.tmr");
    FileStream planted;
    EXPECT_FALSE(OpenCurrentTimerFile(planted, "planted.tmr"));
    EXPECT_FALSE(planted);
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.tmr"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "planted.tmr"));
}

}  // namespace
