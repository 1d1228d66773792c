// The files mivractl reads and writes and its standard output, tried as another
// user who may write into the folder, a full disk and a careless file would try
// them: nothing planted is written through, a file that is no timer file is
// refused before anything is sent, the user's only copy of a schedule is kept,
// and a failure is never reported as success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ctl/ctl_run.h"
#include "files/as_unprivileged_user.h"
#include "tools/sim_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ctltest::CtlRun;
using ctltest::Outcome;
using namespace std::string_literals;

constexpr std::size_t TimerFileBytes = 128 * 28;

// Event 5 set (Monday 07:30, house B unit 12, On); the rest never written.
std::string TimerFileWithEvent5() {
    std::string bytes(TimerFileBytes, '\0');
    const unsigned char event5[28] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x28, 0x00, 0x08,
                                      0x01, 0x07, 0x1E, 0x00, 0x10, 0xE0, 0x02, 0x20};
    bytes.replace(5 * 28, 28, reinterpret_cast<const char*>(event5), 28);
    return bytes;
}

cp290sim::SimProcess::Options LoggedSim(std::vector<std::string> args) {
    cp290sim::SimProcess::Options options;
    options.args = {"--no-pacing"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.logFile = true;
    options.stateFile = true;
    return options;
}

bool SentAFrame(const cp290sim::SimProcess& sim) {
    return sim.logText().find(" frame ") != std::string::npos;
}

class MivractlFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mivractl-files-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    Outcome Ctl(const std::vector<std::string>& args) { return CtlRun(args, dir_).Finish(); }
    fs::path Path(const std::string& name) const { return dir_ / name; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // As root the folder and all in it become nobody's, who then runs the checks.
    void HandOver() const {
        if (::geteuid() != 0) return;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            ASSERT_EQ(::lchown(e.path().c_str(), NobodyId, NobodyId), 0);
        ASSERT_EQ(::chown(dir_.c_str(), NobodyId, NobodyId), 0);
    }
    // mivractl as a user bound by file permissions; what went wrong, or empty.
    std::string CtlAsUser(const std::vector<std::string>& args) {
        return AsUnprivilegedUser([&]() -> std::string {
            const Outcome o = Ctl(args);
            if (o.status != 0) return "exit " + std::to_string(o.status) + ": " + o.err;
            return {};
        });
    }
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

// Someone who may write into the folder plants links at the names a temporary
// file beside the timer file would likely get (the name with the next process
// ids), each naming a file of the user's. The timer file itself is a link into
// another folder, and stays one.
TEST_F(MivractlFiles, NamesPlantedBesideTheTimerFileAreNeverWrittenThrough) {
    Write(Path("victim"), "the user's other file\n");
    fs::create_directory(Path("real"));
    Write(Path("real") / "week.tmr", std::string(TimerFileBytes, 'o'));
    fs::create_symlink("real/week.tmr", Path("week.tmr"));
    long lastPid = 0;
    std::ifstream("/proc/sys/kernel/ns_last_pid") >> lastPid;
    std::vector<std::string> planted;
    for (long pid = lastPid + 1; pid <= lastPid + 400; ++pid) {
        planted.push_back("week.tmr.new-" + std::to_string(pid));
        fs::create_symlink("victim", Path(planted.back()));
    }
    Write(Path("week.txt"), "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n");
    Write(Path("events.tmr"), TimerFileWithEvent5());
    cp290sim::SimProcess sim(LoggedSim({"--events", Path("events.tmr").string()}));

    struct Case {
        std::vector<std::string> args;
        std::string eventLine;  // what show then prints of the file
    };
    const Case cases[] = {
        {{"import", "week.txt", "week.tmr"},
         "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n"},
        {{"--port", sim.path(), "upload", "week.tmr"},
         "Event 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome o = Ctl(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(Read(Path("victim")), "the user's other file\n");
        EXPECT_TRUE(fs::is_symlink(Path("week.tmr")));
        EXPECT_EQ(Ctl({"show", "real/week.tmr"}).out, c.eventLine);
        // Nothing was left beside either name.
        EXPECT_EQ(Names(Path("real")), std::vector<std::string>{"week.tmr"});
        std::vector<std::string> expected = planted;
        for (const char* name : {"events.tmr", "real", "victim", "week.tmr", "week.txt"})
            expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(dir_), expected);
    }
}

// Empty, cut short, one byte over, twice as long, a text file, a huge sparse
// file: none is a timer file, and none is shown, exported or sent.
TEST_F(MivractlFiles, ATimerFileOfAnyOtherSizeIsRefusedWithItsSizeBeforeAnythingIsSent) {
    struct Size {
        std::string bytes;
        std::uintmax_t sparse = 0;  // made this long with no bytes written
    };
    const Size sizes[] = {
        {""},
        {std::string(27, '\xFF')},
        {TimerFileWithEvent5().substr(0, TimerFileBytes - 1)},
        {TimerFileWithEvent5() + "\n"},
        {TimerFileWithEvent5() + TimerFileWithEvent5()},
        {"Event 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n"},
        {"", std::uintmax_t{1} << 30},
    };
    Write(Path("held.tmr"), TimerFileWithEvent5());
    cp290sim::SimProcess sim(LoggedSim({"--events", Path("held.tmr").string()}));
    for (const Size& size : sizes) {
        Write(Path("odd.tmr"), size.bytes);
        if (size.sparse != 0) fs::resize_file(Path("odd.tmr"), size.sparse);
        const std::uintmax_t length = fs::file_size(Path("odd.tmr"));
        SCOPED_TRACE(length);
        const std::string message = "mivractl: odd.tmr is " + std::to_string(length) +
                                    " bytes, not a timer file: a timer file is 3584 bytes "
                                    "(128 records of 28)\n";
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"show", "odd.tmr"},
                 {"export", "odd.tmr"},
                 {"--port", sim.path(), "download", "odd.tmr"},
                 {"--port", sim.path(), "download", "--replace", "odd.tmr"}}) {
            SCOPED_TRACE(command[command.size() - 2]);
            const Outcome o = Ctl(command);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, message);
        }
    }
    EXPECT_FALSE(SentAFrame(sim)) << sim.logText();
    EXPECT_EQ(sim.state().events.size(), 1u);
}

// A controller that lost its memory reports no events: the upload does not
// wipe the user's copy of the schedule unless told to.
TEST_F(MivractlFiles, UploadOfNoEventsKeepsAFileThatHoldsSomeUnlessForced) {
    cp290sim::SimProcess sim(LoggedSim({}));
    Write(Path("week.tmr"), TimerFileWithEvent5());
    const Outcome kept = Ctl({"--port", sim.path(), "upload", "week.tmr"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err,
              "mivractl: the controller holds no timer events, and week.tmr holds 1 event; "
              "week.tmr kept (upload --force replaces it)\n");
    EXPECT_EQ(Read(Path("week.tmr")), TimerFileWithEvent5());

    // A file with no set event has nothing to lose; --force replaces one that has.
    Write(Path("empty.tmr"), std::string(TimerFileBytes, '\0'));
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"upload", "empty.tmr"}, {"upload", "--force", "week.tmr"}}) {
        std::vector<std::string> args = {"--port", sim.path()};
        args.insert(args.end(), command.begin(), command.end());
        const Outcome o = Ctl(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "Timers uploaded from CP290\n");
        EXPECT_EQ(Ctl({"show", command.back()}).out, "");
        EXPECT_EQ(fs::file_size(Path(command.back())), TimerFileBytes);
    }
}

// Runs a program with its standard output on `out` (or closed, when empty) and
// its standard error into a file; gives the exit status and what it said.
Outcome RunWithOutputOn(const std::vector<std::string>& args, const std::string& out,
                        const fs::path& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out.empty())
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    Outcome o;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errFile, std::ios::binary);
    o.err.assign(std::istreambuf_iterator<char>(in), {});
    return o;
}

TEST_F(MivractlFiles, OutputThatCouldNotBeWrittenIsAFailureThatSaysSo) {
    Write(Path("week.tmr"), TimerFileWithEvent5());
    const std::string week = Path("week.tmr").string();
    const std::string ctl = std::getenv("MIVRACTL");
    const std::string sim = std::getenv("MIVRA_SIM");
    struct Case {
        std::vector<std::string> args;
        std::string out;  // empty: standard output closed
        std::string message;
    };
    const std::string full = ": cannot write standard output: No space left on device\n";
    const Case cases[] = {
        {{ctl, "export", week}, "/dev/full", "mivractl" + full},
        {{ctl, "show", week}, "/dev/full", "mivractl" + full},
        {{ctl, "--help"}, "/dev/full", "mivractl" + full},
        {{ctl, "--version"}, "/dev/full", "mivractl" + full},
        {{ctl, "export", week},
         "",
         "mivractl: cannot write standard output: Bad file descriptor\n"},
        {{sim, "--help"}, "/dev/full", "cp290-sim" + full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " > " + (c.out.empty() ? "(closed)" : c.out));
        const Outcome o = RunWithOutputOn(c.args, c.out, Path("err.txt"));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.message);
    }
    // The same commands to a plain file are fine.
    const Outcome fine = RunWithOutputOn({ctl, "export", week}, "/dev/null", Path("err.txt"));
    EXPECT_EQ(fine.status, 0) << fine.err;
}

TEST_F(MivractlFiles, ImportReadsLineByLineAndRefusesTextPastItsBounds) {
    const std::string good = "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n";
    const std::string longest = "# " + std::string(4094, 'x') + "\n";  // 4096 characters
    Write(Path("long-line.txt"), good + longest + "#" + longest);
    std::string huge;
    while (huge.size() <= 1024 * 1024) huge += longest;
    Write(Path("huge.txt"), huge);
    Write(Path("fits.txt"), good + longest + longest);
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        // No newline ever comes: refused once the first line is too long.
        {"/dev/zero",
         "mivractl: /dev/zero: line 1 is longer than 4096 characters; x.tmr not written\n"},
        {"long-line.txt",
         "mivractl: long-line.txt: line 3 is longer than 4096 characters; x.tmr not written\n"},
        {"huge.txt",
         "mivractl: huge.txt: longer than 1048576 bytes, far more than the text of a timer "
         "file; x.tmr not written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome o = Ctl({"import", c.text, "x.tmr"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.message);
        EXPECT_FALSE(fs::exists(Path("x.tmr")));
    }
    const Outcome fits = Ctl({"import", "fits.txt", "x.tmr"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(Ctl({"show", "x.tmr"}).out, good);
}

// A text with no event line would give a timer file of zeros, which a download
// makes the controller's: refused unless the text says so in words.
TEST_F(MivractlFiles, ImportOfATextWithoutAnEventLineIsRefusedUnlessItSaysNoEvents) {
    Write(Path("empty.txt"), "");
    Write(Path("comments.txt"), "# week\n\n");
    Write(Path("none.txt"), "# cleared\nNo events\n");
    for (const char* text : {"empty.txt", "comments.txt"}) {
        SCOPED_TRACE(text);
        const Outcome o = Ctl({"import", text, "x.tmr"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "mivractl: " + std::string(text) +
                             ": no event line; a schedule that is to hold no event says so on a "
                             "line of its own: No events; x.tmr not written\n");
        EXPECT_FALSE(fs::exists(Path("x.tmr")));
    }
    const Outcome none = Ctl({"import", "none.txt", "x.tmr"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(Read(Path("x.tmr")), std::string(128 * 28, '\0'));
    // And export writes it back so.
    const Outcome exported = Ctl({"export", "x.tmr"});
    EXPECT_NE(exported.out.find("\nNo events\n"), std::string::npos) << exported.out;
}

// A NUL would cut the message short and an escape sequence would drive the
// terminal: what the user wrote is shown with its control bytes escaped.
TEST_F(MivractlFiles, MessagesShowWhatWasWrittenWithControlBytesEscaped) {
    Write(
        Path("week.txt"),
        "Event 6 \x1B[2J\x1B]0;owned\x07Munday\0x 08:00 Normal On Level 0 House code B Unit 1\n"s);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"import", "week.txt", "week.tmr"},
         "mivractl: week.txt: line 1: \"\\x1B[2J\\x1B]0;owned\\x07Munday\\x00x\": expected a "
         "day"},
        {{"on", "\x1B[31mA1"},
         "mivractl: UNIT must be a house letter and a unit number, A1 .. "
         "P16, not \"\\x1B[31mA1\"\n"},
        {{"show", "\x1B[2Jgone\n.tmr"},
         "mivractl: cannot read \\x1B[2Jgone\\x0A.tmr: No such file or directory\n"},
        {{"--port", "/dev/\x1B[2Jnone", "time"},
         "mivractl: Cannot open /dev/\\x1B[2Jnone: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome o = Ctl(c.args);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
        EXPECT_EQ(o.err.find('\x1B'), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\0'), std::string::npos) << o.err;
    }
}

}  // namespace

namespace {

// A timer file shared in a folder that belongs to someone else: the user may
// write the file but not the folder, so it is written in place. It ends
// holding the whole new schedule, never an empty file reported as saved.
TEST_F(MivractlFiles, AFileInAFolderThatMayNotBeWrittenGetsTheWholeScheduleInPlace) {
    Write(Path("events.tmr"), TimerFileWithEvent5());
    cp290sim::SimProcess sim(LoggedSim({"--events", Path("events.tmr").string()}));
    // The controller's line is open to the user who runs mivractl.
    ASSERT_EQ(::chmod(sim.path().c_str(), 0666), 0);
    fs::create_directory(Path("shared"));
    Write(Path("week.txt"), "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n");
    struct Case {
        std::vector<std::string> args;
        std::string eventLine;  // what show then prints of the file
    };
    const Case cases[] = {
        {{"import", "week.txt", "shared/week.tmr"},
         "Event 9 Everyday 22:00 Security Off Level 0 House code A Unit 1\n"},
        {{"--port", sim.path(), "upload", "shared/week.tmr"},
         "Event 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " by " + c.args[c.args.size() - 2]);
        fs::permissions(Path("shared"), fs::perms::owner_all);
        Write(Path("shared") / "week.tmr", std::string(TimerFileBytes, 'o'));
        HandOver();
        fs::permissions(Path("shared"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(CtlAsUser(c.args), "");
        EXPECT_EQ(Read(Path("shared") / "week.tmr").size(), TimerFileBytes);
        EXPECT_EQ(Ctl({"show", "shared/week.tmr"}).out, c.eventLine);
    }
    fs::permissions(Path("shared"), fs::perms::owner_all);
}

// Berlin on 21 December: dusk 16:36, so dusk+00:30 not-before 17:00 is 17:06,
// and sunrise-00:15 is 08:00.
const std::string PorchText =
    "Event 4 Everyday dusk+00:30 not-before 17:00 Normal On Level 0 House code A Unit 3\n"
    "Event 6 Everyday sunrise-00:15 Normal Off Level 0 House code B Unit 12\n";
// The time of an everyday event as show prints it, "HH:MM".
std::string TimeOfEvent(const std::string& shown, int event) {
    const std::string start = "Event " + std::to_string(event) + " Everyday ";
    const std::size_t at = shown.find(start);
    return at == std::string::npos ? "(no event " + std::to_string(event) + ")"
                                   : shown.substr(at + start.size(), 5);
}

std::vector<std::string> Import(const std::string& text, const std::string& file) {
    return {"--location", "52.52,13.405", "import", "--date", "2026-12-21", text, file};
}

// The timer file is written again without its sun words: by an upload, or by
// the window program's Save, which knows nothing of FILE.sun. Event 4 is now
// 08:00 Off B7; event 6 is as it was imported. Export must tell event 4 as it
// is, and still give event 6 its sun words.
TEST_F(MivractlFiles, SunWordsSpeakOnlyForTheEventsTheyWereWrittenFor) {
    Write(Path("porch.txt"), PorchText);
    ASSERT_EQ(Ctl(Import("porch.txt", "porch.tmr")).status, 0);
    const std::string imported = Read(Path("porch.tmr"));
    const std::string sunFile = Read(Path("porch.tmr.sun"));
    const std::string sunrise = TimeOfEvent(Ctl({"show", "porch.tmr"}).out, 6);
    Write(Path("changed.txt"),
          "Event 4 Everyday 08:00 Normal Off Level 0 House code B Unit 7\n"
          "Event 6 Everyday " +
              sunrise + " Normal Off Level 0 House code B Unit 12\n");
    ASSERT_EQ(Ctl({"import", "changed.txt", "changed.tmr"}).status, 0);
    const std::string changed = Read(Path("changed.tmr"));
    ASSERT_EQ(changed.substr(6 * 28, 28), imported.substr(6 * 28, 28));

    cp290sim::SimProcess sim(LoggedSim({"--events", Path("changed.tmr").string()}));
    struct Case {
        const char* name;
        std::vector<std::string> rewrite;  // a mivractl command, or none: the bytes written
    };
    const Case cases[] = {
        {"upload", {"--port", sim.path(), "upload", "porch.tmr"}},
        {"the window program's Save", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Path("porch.tmr"), imported);
        Write(Path("porch.tmr.sun"), sunFile);
        if (c.rewrite.empty())
            Write(Path("porch.tmr"), changed);
        else
            ASSERT_EQ(Ctl(c.rewrite).status, 0);
        const Outcome exported = Ctl({"export", "porch.tmr"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        for (const char* line : {"\nEvent 4 Everyday 08:00 Normal Off House code B Unit 7\n",
                                 "\nEvent 6 Everyday sunrise-00:15 Normal Off House code B Unit "
                                 "12\n"})
            EXPECT_NE(exported.out.find(line), std::string::npos) << exported.out;
        // The text exported comes back as the very same timer file.
        Write(Path("back.txt"), exported.out);
        ASSERT_EQ(Ctl(Import("back.txt", "back.tmr")).status, 0);
        EXPECT_EQ(Read(Path("back.tmr")), Read(Path("porch.tmr")));
    }
}

// A timer file's name is written into the head of FILE.sun: a newline in the
// name must not start a line that export then takes for one of its own.
TEST_F(MivractlFiles, ATimerFileNamedWithANewlineKeepsItsSunWordsReadable) {
    Write(Path("porch.txt"), PorchText);
    const std::string name = "porch\nEvent 1 dusk.tmr";
    ASSERT_EQ(Ctl(Import("porch.txt", name)).status, 0);
    const Outcome exported = Ctl({"export", name});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("\nEvent 6 Everyday sunrise-00:15 Normal Off"), std::string::npos)
        << exported.out;
}

// An import whose sun words cannot be written after its timer file was (the
// user may not write FILE.sun) fails and says so, and the pair it leaves still
// agrees: the old words of a changed event are not used.
TEST_F(MivractlFiles, AnImportThatFailsBetweenTheTwoFilesLeavesThemAgreeing) {
    Write(Path("porch.txt"), PorchText);
    ASSERT_EQ(Ctl(Import("porch.txt", "porch.tmr")).status, 0);
    Write(Path("changed.txt"),
          "Event 4 Everyday 08:00 Normal Off Level 0 House code B Unit 7\n"
          "Event 6 Everyday sunset Normal Off Level 0 House code B Unit 12\n");
    fs::permissions(Path("porch.tmr.sun"), fs::perms::owner_read);
    HandOver();
    const std::string failure = CtlAsUser(Import("changed.txt", "porch.tmr"));
    EXPECT_NE(failure.find("exit 1: mivractl: cannot write porch.tmr.sun"), std::string::npos)
        << failure;
    const Outcome exported = Ctl({"export", "porch.tmr"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Event 6's time is sunset's that day, written as the time it came to.
    const std::string sunset = TimeOfEvent(Ctl({"show", "porch.tmr"}).out, 6);
    EXPECT_NE(exported.out.find(
                  "\nEvent 4 Everyday 08:00 Normal Off House code B Unit 7\nEvent 6 Everyday " +
                  sunset + " Normal Off"),
              std::string::npos)
        << exported.out;
    EXPECT_EQ(exported.out.find("dusk+00:30 not-before"), std::string::npos) << exported.out;
}

// Two imports into one file at the same moment: whichever ends last, the file
// and its sun words are both its own. Text B has event 4 at the very time that
// A's sun words give it, so only the whole pair tells them apart.
TEST_F(MivractlFiles, TwoImportsIntoOneFileAtOnceNeverMixTheirHalves) {
    Write(Path("a.txt"), PorchText);
    ASSERT_EQ(Ctl(Import("a.txt", "a.tmr")).status, 0);
    Write(Path("b.txt"), "Event 4 Everyday " + TimeOfEvent(Ctl({"show", "a.tmr"}).out, 4) +
                             " Normal On Level 0 House code A Unit 3\n"
                             "Event 5 Everyday 07:00 Normal On Level 0 House code C Unit 1\n");
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
        const std::string text = i == 0 ? "a.txt" : "b.txt";
        ASSERT_EQ(Ctl(Import(text, text + ".tmr")).status, 0);
        alone[i] = Ctl({"export", text + ".tmr"}).out;
    }
    ASSERT_EQ(Read(Path("a.txt.tmr")).substr(4 * 28, 28),
              Read(Path("b.txt.tmr")).substr(4 * 28, 28));
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ctltest::CtlRun a(Import("a.txt", "both.tmr"), dir_);
        ctltest::CtlRun b(Import("b.txt", "both.tmr"), dir_);
        EXPECT_EQ(a.Finish().status, 0);
        EXPECT_EQ(b.Finish().status, 0);
        const std::string both = Ctl({"export", "both.tmr"}).out;
        EXPECT_TRUE(both == alone[0] || both == alone[1]) << both;
    }
}

}  // namespace
