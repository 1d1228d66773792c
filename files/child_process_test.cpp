/*
 * Starts real programs through ChildProcess and checks the exit status, the failure text and what
 * is left behind afterwards. Plain cases run in the test process against a temporary folder that
 * the fixture makes and removes. Checks that lower limits or risk stray signals run in a forked
 * process instead, which sends its verdict back through a pipe as a string, empty meaning success.
 * The signal checks add one more layer: a second process in the same group that shows whether a
 * signal spread beyond its target.
 */
#include "files/child_process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/as_unprivileged_user.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs `check` in a child process, so that what it does to its limits, its
// signal mask or its process group stays there; what went wrong, or empty.
std::string InChildProcess(const std::function<std::string()>& check) {
    // Buffered output is flushed before the fork, or the child would inherit a copy and could
    // print it a second time.
    std::fflush(nullptr);
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(report[0]);
        // The child ends with _exit, so it never returns into the test framework and runs no exit
        // handlers of the parent. An empty result writes nothing, which the parent reads as
        // success.
        const std::string failure = check();
        if (!failure.empty() && ::write(report[1], failure.data(), failure.size()) < 0) {
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string failure;
    char buffer[256];
    // The loop ends when the last write end closes, at the child's exit; that is why the parent
    // has closed its own copy first. Reading before waiting also keeps a long message from filling
    // the pipe and blocking the child.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A check that crashes may have sent nothing, which would look like success, so the way the
    // process ended is tested as well.
    if (!WIFEXITED(status)) return "the check's process ended abnormally";
    return failure;
}

ChildSetup RunOf(std::vector<std::string> args) {
    ChildSetup setup;
    setup.args = std::move(args);
    return setup;
}

// Reads to end of file, so it returns once the child and whatever else holds the write end have
// closed it.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

class ChildProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid in the name keeps test programs running at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("child-process-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

struct StartCase {
    const char* what;
    // Takes the folder as an argument, so the table can name paths in it without capturing the
    // fixture.
    std::function<ChildSetup(const fs::path& folder)> setup;
    bool started;
    std::string failure;  // Failure() when not started, with the folder as {}
    int status;           // the exit status when started
};

// Replaces the first {} alone: with the folder /tmp/x, "cannot run {}/absent" becomes "cannot run
// /tmp/x/absent". Text without {} comes back unchanged.
std::string WithFolder(std::string text, const fs::path& folder) {
    if (const auto at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, folder.string());
    return text;
}

// The closing waitpid tells three states apart: 0 would mean a child still running, a pid one that
// had ended unreaped, and -1 that no child exists.
TEST_F(ChildProcessTest, AStartSaysWhyItFailedAndLeavesNoProcess) {
    const std::vector<StartCase> cases = {
        {"a program that runs and exits",
         [](const fs::path&) {
             return RunOf({"/bin/sh", "-c", "exit 3"});
         },
         true, "", 3},
        {"a program looked up in PATH",
         [](const fs::path&) {
             // The same bare name fails in a later case that leaves searchPath alone, so the pair
             // shows that the flag decides the lookup.
             ChildSetup setup = RunOf({"sh", "-c", "exit 4"});
             setup.searchPath = true;
             return setup;
         },
         true, "", 4},
        {"a program that is not there",
         [](const fs::path& folder) { return RunOf({(folder / "absent").string()}); }, false,
         "cannot run {}/absent: No such file or directory", 0},
        {"a name without a folder, not looked up in PATH",
         [](const fs::path&) {
             return RunOf({"sh", "-c", "exit 0"});
         },
         false, "cannot run sh: No such file or directory", 0},
        {"a folder that is not there",
         [](const fs::path& folder) {
             ChildSetup setup = RunOf({"/bin/true"});
             // The program itself exists, so the folder is what makes this start fail.
             setup.folder = folder / "gone";
             return setup;
         },
         false, "cannot enter {}/gone: No such file or directory", 0},
        {"an output file in a folder that is not there",
         [](const fs::path& folder) {
             ChildSetup setup = RunOf({"/bin/true"});
             setup.outputFile = folder / "gone" / "out.log";
             return setup;
         },
         false, "cannot open {}/gone/out.log: No such file or directory", 0},
        {"no program at all", [](const fs::path&) { return RunOf({}); }, false, "no program to run",
         0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess child;
        const bool started = child.Start(c.setup(folder_));
        EXPECT_EQ(started, c.started) << child.Failure();
        if (c.started) {
            EXPECT_GT(child.Pid(), 0);
            EXPECT_EQ(child.WaitExit(10s), c.status);
            EXPECT_EQ(child.Pid(), -1);
        } else {
            EXPECT_EQ(child.Failure(), WithFolder(c.failure, folder_));
            EXPECT_EQ(child.Pid(), -1);
            EXPECT_FALSE(child.Running());
            // The failed child was reaped: none is left to wait for.
            EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        }
    }
}

TEST_F(ChildProcessTest, OutputComesThroughItsPipesOrIntoItsFile) {
    ChildSetup piped = RunOf({"/bin/sh", "-c", "pwd; echo wrong >&2"});
    piped.pipeOutput = true;
    piped.pipeErrors = true;
    piped.folder = folder_;
    ChildProcess child;
    ASSERT_TRUE(child.Start(piped)) << child.Failure();
    // The canonical path is compared because the temporary folder may be reached through a link.
    // Reading one pipe to its end before the other works here since the child writes only a few
    // bytes to each; a child that filled the error pipe first would block.
    EXPECT_EQ(ReadAll(child.OutputFd()), fs::canonical(folder_).string() + "\n");
    EXPECT_EQ(ReadAll(child.ErrorFd()), "wrong\n");
    EXPECT_EQ(child.WaitExit(10s), 0);

    const fs::path log = folder_ / "out.log";
    // The line already in the file shows that output is appended, and the expected text that both
    // streams land there in the order written.
    std::ofstream(log) << "before\n";
    ChildSetup logged = RunOf({"/bin/sh", "-c", "echo said; echo wrong >&2"});
    logged.outputFile = log;
    ASSERT_TRUE(child.Start(logged)) << child.Failure();
    EXPECT_EQ(child.WaitExit(10s), 0);
    std::ostringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "before\nsaid\nwrong\n");
}

TEST_F(ChildProcessTest, StopEndsAChildThatIgnoresItsSignal) {
    ChildProcess child;
    // An ignored signal stays ignored across exec, so sleep ignores SIGTERM too. "ready" is
    // printed after the trap is set, so once it has been read the signal cannot arrive too early.
    // With exec, sleep keeps the shell's pid and is itself what gets killed.
    ChildSetup setup = RunOf({"/bin/sh", "-c", "trap '' TERM; echo ready; exec sleep 30"});
    setup.pipeOutput = true;
    ASSERT_TRUE(child.Start(setup)) << child.Failure();
    char ready[6] = {};
    EXPECT_EQ(::read(child.OutputFd(), ready, sizeof ready), 6);
    EXPECT_EQ(std::string(ready, 6), "ready\n");
    // SIGTERM has no effect, the 200 ms run out and SIGKILL ends the child: 128 + 9 = 137.
    EXPECT_EQ(child.Stop(SIGTERM, 200ms), 128 + SIGKILL);
    EXPECT_EQ(child.Pid(), -1);
    // The status is kept; nothing is signalled again.
    EXPECT_EQ(child.Stop(), 128 + SIGKILL);
}

TEST_F(ChildProcessTest, NoPipeMeansNoChild) {
    const std::string failure = InChildProcess([] {
        // Every descriptor the limit allows is taken.
        const rlimit few{16, 16};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return std::string("cannot lower RLIMIT_NOFILE");
        // Duplicates descriptor 0 until the limit of 16 is reached, so the next pipe fails with
        // EMFILE. The report pipe was opened earlier and still carries the result.
        while (::dup(0) >= 0) {
        }
        ChildProcess child;
        ChildSetup setup = RunOf({"/bin/true"});
        setup.pipeOutput = true;
        if (child.Start(setup)) return std::string("started without a pipe");
        if (child.Failure() != "cannot make a pipe: Too many open files")
            return "said: " + child.Failure();
        if (child.Pid() != -1 || child.Signal(SIGTERM) || child.Stop() != -1)
            return std::string("a child is said to be there");
        return std::string();
    });
    EXPECT_EQ(failure, "");
}

TEST_F(ChildProcessTest, NoProcessMeansNoChild) {
    // Root is bound by no process limit: the check runs as nobody then.
    const std::string failure = InChildProcess([] {
        return AsUnprivilegedUser([] {
            // With a limit of zero processes, fork fails with EAGAIN, whose text is the one
            // expected below.
            const rlimit none{0, 0};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0)
                return std::string("cannot lower RLIMIT_NPROC");
            ChildProcess child;
            if (child.Start(RunOf({"/bin/true"}))) return std::string("started beyond the limit");
            if (child.Failure() != "cannot start a process: Resource temporarily unavailable")
                return "said: " + child.Failure();
            if (child.Pid() != -1 || child.Signal(SIGTERM) || child.Stop() != -1)
                return std::string("a child is said to be there");
            return std::string();
        });
    });
    EXPECT_EQ(failure, "");
}

// Runs `act` in a process group of its own with a second process beside it,
// both holding SIGWINCH blocked: a signal to the group, to every process or to
// itself stays pending in one of them. What went wrong, or empty. As root this
// runs as nobody, so that a fault reaches no process of anyone else.
std::string NothingSignalledBy(const std::function<std::string()>& act) {
    return InChildProcess([&] {
        return AsUnprivilegedUser([&] {
            sigset_t winch;
            sigemptyset(&winch);
            sigaddset(&winch, SIGWINCH);
            // Done before the fork, so the process beside inherits both the blocked signal and the
            // new group. The group of its own also keeps a signal to pid 0 away from the test
            // runner.
            if (::sigprocmask(SIG_BLOCK, &winch, nullptr) != 0 || ::setpgid(0, 0) != 0)
                return std::string("cannot prepare the process");
            int done[2];
            if (::pipe(done) != 0) return std::string("no pipe");
            const pid_t beside = ::fork();
            if (beside < 0) return std::string("no process beside");
            if (beside == 0) {
                char byte;
                // Waits for the byte written after `act` has returned, so the pending signals are
                // looked at only then. The exit status is 0 for no signal, 1 for one pending and 2
                // when the byte never came.
                if (::read(done[0], &byte, 1) != 1) ::_exit(2);
                sigset_t pending;
                ::sigpending(&pending);
                ::_exit(sigismember(&pending, SIGWINCH) ? 1 : 0);
            }
            const std::string wrong = act();
            sigset_t pending;
            ::sigpending(&pending);
            const bool here = sigismember(&pending, SIGWINCH);
            if (::write(done[1], "x", 1) != 1) return std::string("cannot end the process beside");
            int status = 0;
            ::waitpid(beside, &status, 0);
            // What `act` itself reports comes first, then a signal found here, then one found
            // beside.
            if (!wrong.empty()) return wrong;
            if (here) return std::string("the signal reached the process itself");
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return std::string("the signal reached the process beside");
            return std::string();
        });
    });
}

// To kill(), pid 0 means the caller's group, -1 every process it may signal, and a lower number
// the group of that absolute value. A ChildProcess without a child reports pid -1, so passing that
// on would reach far beyond one process.
TEST(ChildProcessSignals, NoPidOfZeroOrLessIsEverSignalled) {
    // Each case says what it found wrong, or nothing.
    const std::vector<std::pair<const char*, std::function<std::string()>>> cases = {
        {"pid 0, the own group", [] { return SignalProcess(0, SIGWINCH) ? "said sent" : ""; }},
        {"pid -1, every process", [] { return SignalProcess(-1, SIGWINCH) ? "said sent" : ""; }},
        {"a group's pid", [] { return SignalProcess(-::getpgrp(), SIGWINCH) ? "said sent" : ""; }},
        {"a child never started",
         [] {
             ChildProcess child;
             return child.Signal(SIGWINCH) || child.Stop(SIGWINCH, 0ms) != -1 ? "said there" : "";
         }},
        {"a child whose exec failed",
         [] {
             ChildProcess child;
             if (child.Start(RunOf({"/nonexistent/program"}))) return "started";
             return child.Signal(SIGWINCH) || child.Stop(SIGWINCH, 0ms) != -1 ? "said there" : "";
         }},
        {"a child already reaped",
         [] {
             ChildProcess child;
             if (!child.Start(RunOf({"/bin/true"})) || child.WaitExit(10s) != 0)
                 return "did not run";
             // Unlike the two cases above, this child did run, so Stop gives back its kept exit
             // status 0 rather than -1.
             return child.Signal(SIGWINCH) || child.Stop(SIGWINCH, 0ms) != 0 ? "said there" : "";
         }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        // Each case gets fresh processes, so a signal left pending by one cannot be blamed on the
        // next.
        EXPECT_EQ(NothingSignalledBy(act), "");
    }
}

}  // namespace
