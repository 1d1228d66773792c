#include "files/folder_turn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "files/as_unprivileged_user.h"

namespace fs = std::filesystem;

namespace {

// While another process holds the turn for `file`, a second one for it waits,
// and gets it once the first lets go. What went wrong, or empty.
std::string SecondTurnWaitsForTheFirst(const std::string& file) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return "no pipe";
    const pid_t holder = ::fork();
    if (holder == 0) {
        const FolderTurn turn(file);
        char byte = turn.Error().empty() ? 'y' : 'n';
        if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char held = 0;
    if (::read(ready[0], &held, 1) != 1 || held != 'y') return "the first turn was not taken";
    std::atomic<bool> taken{false};
    std::string second;
    std::thread waiter([&] {
        const FolderTurn turn(file);
        second = turn.Error();
        taken = true;
    });
    // Long enough for a turn that does not wait to have been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string failure = taken ? "taken while the first was held" : "";
    if (::write(go[1], "g", 1) != 1) failure = "no go";
    waiter.join();
    int status = 0;
    ::waitpid(holder, &status, 0);
    if (!second.empty()) failure += "; the second turn failed: " + second;
    for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    return failure;
}

class FolderTurnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mivra-turn-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        std::ofstream(folder / "week.tmr") << "records";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), NobodyId, NobodyId), 0);
            ASSERT_EQ(::chown((folder / "week.tmr").c_str(), NobodyId, NobodyId), 0);
        }
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    fs::path folder;
};

// A folder the user may list holds the turn; one the user may only pass
// through holds it on the file, which must then be there.
TEST_F(FolderTurnTest, ASecondWriterWaitsUntilTheFirstLetsGo) {
    for (const bool listable : {true, false}) {
        SCOPED_TRACE(listable ? "listable folder" : "folder that may only be passed");
        fs::permissions(folder, listable ? fs::perms::owner_all
                                         : fs::perms::owner_write | fs::perms::owner_exec);
        EXPECT_EQ(AsUnprivilegedUser([this] {
                      return SecondTurnWaitsForTheFirst((folder / "week.tmr").string());
                  }),
                  "");
    }
}

TEST_F(FolderTurnTest, ANewFileInAFolderThatMayOnlyBePassedHasNoTurnAndSaysWhy) {
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_EQ(AsUnprivilegedUser([this]() -> std::string {
                  const FolderTurn turn((folder / "new.tmr").string());
                  const std::string expected =
                      "cannot lock the folder " + folder.string() + ": Permission denied";
                  return turn.Error() == expected ? "" : "said: " + turn.Error();
              }),
              "");
}

}  // namespace
