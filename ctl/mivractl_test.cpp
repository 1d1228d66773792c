// mivractl as a script runs it: its output, its messages and its exit status,
// against files and against the simulated controller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ctl/ctl_run.h"
#include "tools/sim_process.h"

namespace {

namespace fs = std::filesystem;
using ctltest::CtlRun;
using ctltest::Outcome;

// Each test gets an emptied folder of its own, and the command runs against it, so bare names such
// as week.tmr and mivra.ini are found there. Tests place their files through Write and Path, run
// the command through Ctl, then check its output, its exit status and what is left in the folder.
class Mivractl : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("mivractl-test-" + std::to_string(::getpid()));
        // An earlier process with the same id may have ended before its TearDown, so leftovers go
        // first; FolderNames would otherwise list them.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Removing the entries needs the owner's rights on the folder itself, so they are added
        // back first in case a test took them away.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // With stopWhenLines at 0 the command is left to end by itself. The monitor runs until it is
    // interrupted, so its tests pass the number of lines after which it is to be stopped.
    Outcome Ctl(const std::vector<std::string>& args, std::size_t stopWhenLines = 0) {
        return CtlRun(args, dir_).Finish(stopWhenLines);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Binary mode keeps the bytes exact for comparison. A file that is not there reads as an empty
    // string, so a comparison with real content fails instead of throwing.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a command is started on it.
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The names are sorted because a directory iterator gives them in no fixed order. Everything
    // in the folder is listed, so a stray log, lock or half-written file makes a comparison fail.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

constexpr const char* Usage =
    "usage: mivractl [--port NAME] [--location LAT,LON] COMMAND [ARGUMENTS]\n";
constexpr const char* HelpPointerLine = "Run \"mivractl --help\" for every command and option.\n";

TEST_F(Mivractl, HelpAndVersionGoToStandardOutput) {
    const Outcome help = Ctl({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so the help has to open with the
    // usage line.
    EXPECT_EQ(help.out.rfind(Usage, 0), 0u);
    EXPECT_NE(help.out.find("  monitor [--json]"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = Ctl({"--version"});
    EXPECT_EQ(version.status, 0);
    // MIVRA_TEST_VERSION is a string literal supplied by the build and is joined to its neighbours
    // at compile time.
    EXPECT_EQ(version.out, "mivractl " MIVRA_TEST_VERSION "\n");
}

// The parser refuses these before Run is called, so no timer file and no port is needed. Standard
// output stays empty, which keeps a complaint out of a pipe.
TEST_F(Mivractl, AWrongCommandLineExits2WithWhatWasWrongAndTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The values lie just outside what is accepted: level 12 where 10 is the highest, latitude 91
    // where 90 is, and a 30th of February. The level -1 must reach the range check and not be
    // taken for an unknown option.
    const Case cases[] = {
        {{}, "mivractl: no command given\n"},
        {{"on", "Z9"},
         "mivractl: UNIT must be a house letter and a unit number, A1 .. P16, not \"Z9\"\n"},
        {{"dim", "A1", "12"}, "mivractl: LEVEL must be 0 .. 10, not \"12\"\n"},
        {{"dim", "A1", "-1"}, "mivractl: LEVEL must be 0 .. 10, not \"-1\"\n"},
        {{"set-base-house", "B"},
         "mivractl: set-base-house needs --yes: the controller clears every timer event when its "
         "base "
         "house code changes\n"},
        {{"--location", "91,13", "events"},
         "mivractl: --location needs LAT,LON in decimal degrees (latitude -90 .. 90, longitude "
         "-180 .. 180, north and east positive), not \"91,13\"\n"},
        {{"sun-update", "--date", "2026-02-30", "porch.txt"},
         "mivractl: --date needs a date YYYY-MM-DD that exists, not \"2026-02-30\"\n"},
        {{"sun-update"}, "mivractl: sun-update needs [--date YYYY-MM-DD] TEXT\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = Ctl(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message + Usage + HelpPointerLine);
    }
}

TEST_F(Mivractl, APortThatCannotBeOpenedExits3NamingItAndTheReason) {
    // The path lies inside the emptied folder, so it is certain not to exist.
    const std::string missing = Path("no-such-device");
    const Outcome o = Ctl({"--port", missing, "monitor"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    // The first line as scripts read it, then what to check; no group to join.
    EXPECT_EQ(o.err, "mivractl: Cannot open " + missing +
                         ": No such file or directory\nCheck that the serial adapter is plugged "
                         "in and that --port names the controller's port (COM1 .. COM4 or a "
                         "device path).\n");
}

TEST_F(Mivractl, ADeviceOfTheUsersOwnGroupGetsNoHintToJoinAGroup) {
    // Permission bits do not hold root back, so the refusal this test waits for would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "root may open any device file";
    const std::string locked = Path("locked-device");
    Write(locked, "");
    // With no bits set even the owner is refused. TearDown can still delete the file, since that
    // depends on the folder's permissions and not on the file's.
    fs::permissions(locked, fs::perms::none);
    const Outcome o = Ctl({"--port", locked, "monitor"});
    EXPECT_EQ(o.status, 3);
    // The file is in the user's own group: joining a group would not let them in.
    EXPECT_EQ(o.err, "mivractl: Cannot open " + locked + ": Permission denied\n");
}

TEST_F(Mivractl, ThePortComesFromTheProfileWhichIsNeverWritten) {
    // BaseComm names a path that does not exist, so the failure message itself shows that the name
    // came from the profile.
    const std::string profile = "[mivra]\nBaseHouse=A\nBaseComm=" + Path("absent") + "\n";
    Write(Path("mivra.ini"), profile);
    const Outcome o = Ctl({"monitor"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("Cannot open " + Path("absent") + ":"), std::string::npos) << o.err;
    EXPECT_EQ(Read(Path("mivra.ini")), profile);
    // The profile is the only entry, so the failed run left neither a log nor a lock file behind.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"mivra.ini"});
}

// Event 5: Monday 07:30, house B unit 12, On; the rest never written.
std::string TimerFileBytes() {
    // The file is 128 records of 28 bytes with no header, 3584 bytes in all, and a record of zeros
    // is an event that was never written.
    std::string bytes(128 * 28, '\0');
    const unsigned char event5[28] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x28, 0x00, 0x08,
                                      0x01, 0x07, 0x1E, 0x00, 0x10, 0xE0, 0x02, 0x20};
    // Event 5 starts at byte 5 * 28 = 140 and ends at 167. The length is passed explicitly because
    // the record contains zero bytes, which would end a C string early; 28 bytes replace 28, so
    // the size stays 3584.
    bytes.replace(5 * 28, 28, reinterpret_cast<const char*>(event5), 28);
    return bytes;
}

// A round trip: the exported text is imported into a second file, which must equal the first byte
// for byte, the unused events included.
TEST_F(Mivractl, ShowExportAndImportATimerFile) {
    Write(Path("week.tmr"), TimerFileBytes());
    const Outcome show = Ctl({"show", "week.tmr"});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.out, "Event 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n");

    const Outcome exported = Ctl({"export", "week.tmr"});
    EXPECT_EQ(exported.status, 0);
    // The leading newline requires the event to start a line of its own after earlier text. Unlike
    // show, export leaves out Level 0 for an On event.
    EXPECT_NE(exported.out.find("\nEvent 5 Monday 07:30 Normal On House code B Unit 12\n"),
              std::string::npos);
    Write(Path("week.txt"), exported.out);
    const Outcome imported = Ctl({"import", "week.txt", "copy.tmr"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "");
    EXPECT_EQ(Read(Path("copy.tmr")), TimerFileBytes());
}

TEST_F(Mivractl, AFileNamedLikeAnOptionIsReadAfterTheOptionsEnd) {
    Write(Path("-x.tmr"), TimerFileBytes());
    const Outcome shown = Ctl({"show", "--", "-x.tmr"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "Event 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n");
    const Outcome refused = Ctl({"show", "-x.tmr"});
    EXPECT_EQ(refused.status, 2);
    // Only the start is compared, because the usage lines follow the message.
    EXPECT_EQ(refused.err.rfind("mivractl: show does not take \"-x.tmr\"\n", 0), 0u) << refused.err;
}

TEST_F(Mivractl, AnImportErrorNamesTheLineAndWritesNothing) {
    Write(Path("week.txt"),
          "# mine\nEvent 5 Monday 07:30 Normal On Level 0 House code B Unit 12\n"
          "Event 6 Munday 08:00 Normal Off Level 0 House code B Unit 12\n");
    // The old content is not a timer file at all, so any write by the import would be noticed.
    Write(Path("week.tmr"), "kept as it was");
    const Outcome o = Ctl({"import", "week.txt", "week.tmr"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("mivractl: week.txt: line 3: \"Munday\": expected a day", 0), 0u)
        << o.err;
    EXPECT_NE(o.err.find("week.tmr not written"), std::string::npos) << o.err;
    EXPECT_EQ(Read(Path("week.tmr")), "kept as it was");
    // Import returns on the text error before it takes its turn on the folder, so nothing is added
    // beside the two files.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"week.tmr", "week.txt"}));
}

TEST_F(Mivractl, ImportKeepsTheSunWordsBesideTheTimerFileForExport) {
    Write(Path("porch.txt"),
          "Event 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A Unit 3\n"
          "Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n");
    // Without a location the import refuses the sun time and says how to set one.
    const Outcome nowhere = Ctl({"import", "porch.txt", "porch.tmr"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("line 1: \"dusk+00:30\": sun times need the location: set "
                               "Latitude= and Longitude="),
              std::string::npos)
        << nowhere.err;
    // The refused sun time left neither a timer file nor a .sun file.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"porch.txt"}));

    // The location from mivra.ini, which stays as it was.
    const std::string ini = "[mivra]\nLatitude=52.52\nLongitude=13.405\n";
    Write(Path("mivra.ini"), ini);
    // The fixed date decides which day's dusk is worked out, so the result does not depend on the
    // day the test runs.
    const Outcome imported = Ctl({"import", "--date", "2026-12-21", "porch.txt", "porch.tmr"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Read(Path("mivra.ini")), ini);
    // The whole table is written, 3584 bytes, although the text sets just two events.
    EXPECT_EQ(Read(Path("porch.tmr")).size(), 128u * 28u);
    // The comparison with npos has to be false, which means the words were found. The record after
    // them is left out of the check because it depends on the computed time.
    EXPECT_EQ(Read(Path("porch.tmr.sun")).find("Event 4 dusk+00:30 not-before 17:00 record ") ==
                  std::string::npos,
              false)
        << Read(Path("porch.tmr.sun"));
    const Outcome exported = Ctl({"export", "porch.tmr"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find(
                  "\nEvent 4 Everyday dusk+00:30 not-before 17:00 Normal On House code A Unit 3\n"
                  "Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n"),
              std::string::npos)
        << exported.out;
    // show prints the times the timer file holds, as the window program shows them.
    const Outcome show = Ctl({"show", "porch.tmr"});
    // Just the hour is compared: not-before 17:00 rules out anything earlier, while the minutes
    // come from the sun calculation.
    EXPECT_NE(show.out.find("Event 4 Everyday 17:"), std::string::npos) << show.out;

    // A schedule without sun times leaves no sun words behind to speak for it.
    Write(Path("plain.txt"), "Event 5 Mon-Fri 07:30 Normal Dim 7 House code B Unit 12\n");
    // Asserted, because after a failed import the checks below would be looking at the files of
    // the previous one.
    ASSERT_EQ(Ctl({"import", "plain.txt", "porch.tmr"}).status, 0);
    EXPECT_FALSE(fs::exists(Path("porch.tmr.sun")));
    const std::string plain = Ctl({"export", "porch.tmr"}).out;
    EXPECT_NE(plain.find("\nEvent 5 Mon-Fri 07:30 Normal Dim 7"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("not-before 17:00 Normal"), std::string::npos) << plain;
}

// The name is repeated as it was typed, without the folder, and the reason is the system's own
// text.
TEST_F(Mivractl, AFileThatCannotBeReadExits1) {
    const Outcome o = Ctl({"show", "missing.tmr"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "mivractl: cannot read missing.tmr: No such file or directory\n");
}

TEST_F(Mivractl, MonitorPrintsTheControllersOwnReportsUntilInterrupted) {
    // A console key every 0.3 s: units 1, 2, 3 ... switched on from base house A.
    cp290sim::SimProcess sim({"--no-pacing", "--reports", "0.3"});
    // Stopped after two lines; the interruption is the normal way to end, hence status 0.
    const Outcome text = Ctl({"--port", sim.path(), "monitor"}, 2);
    EXPECT_EQ(text.status, 0) << text.err;
    ASSERT_GE(text.out.size(), 2u);
    const std::string first = text.out.substr(0, text.out.find('\n'));
    // The time differs on each run, so the length is compared with a sample line of the same
    // fixed-width layout.
    EXPECT_EQ(first.size(), std::string("2026-12-16 17:05:09 House code A Unit 1 On").size())
        << first;
    EXPECT_NE(first.find(" House code A Unit 1 On"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" House code A Unit 2 On\n"), std::string::npos) << text.out;

    const Outcome json = Ctl({"--port", sim.path(), "monitor", "--json"}, 1);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"time\":\"", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\",\"house\":\"A\",\"units\":["), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(
                  "\"function\":\"On\",\"function_code\":2,\"base_house\":\"A\",\"status\":0}\n"),
              std::string::npos)
        << json.out;
    // Neither a profile nor a log was written.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{});
}

// Each byte on the line reaches one reader, yet every monitor prints every
// report: whichever reads one hands it to the others.
TEST_F(Mivractl, MonitorsRunningAtOncePrintTheSameReports) {
    // At one report every 0.25 s, twelve reports take about three seconds.
    cp290sim::SimProcess sim({"--no-pacing", "--reports", "0.25"});
    // All three are started before the first Finish, so they share the line while the first is
    // being waited for.
    CtlRun first({"--port", sim.path(), "monitor", "--json"}, dir_);
    CtlRun second({"--port", sim.path(), "monitor", "--json"}, dir_);
    CtlRun third({"--port", sim.path(), "monitor", "--json"}, dir_);
    // All three listen before the reports that count come. Each stops once it
    // has printed twelve: one that started later has then printed past the
    // first's twelfth (the controller goes on reporting), so none is stopped
    // while the first's last report is still on its way to it.
    const Outcome one = first.Finish(12);
    const Outcome two = second.Finish(12);
    const Outcome three = third.Finish(12);
    for (const Outcome* o : {&one, &two, &three}) EXPECT_EQ(o->status, 0) << o->err;
    // Each report without its time: a monitor stamps it when it hears of it.
    const auto lines = [](const std::string& out) {
        std::vector<std::string> all;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            all.push_back(line.substr(std::min(line.size(), line.find("\"house\""))));
        return all;
    };
    const std::vector<std::string> printed = lines(one.out);
    // Asserted, because the slice below runs up to the twelfth line and would pass the end of a
    // shorter list.
    ASSERT_GE(printed.size(), 12u) << one.out;
    // From the fourth report on, all three were surely listening: each printed
    // those reports, once each, in the same order.
    const std::vector<std::string> shared(printed.begin() + 3, printed.begin() + 12);
    for (const Outcome* o : {&two, &three}) {
        const std::vector<std::string> theirs = lines(o->out);
        // The nine reports, fourth to twelfth, must appear as one unbroken run, so a lost, doubled
        // or swapped report makes the search fail.
        const auto at = std::search(theirs.begin(), theirs.end(), shared.begin(), shared.end());
        EXPECT_NE(at, theirs.end()) << "first:\n" << one.out << "other:\n" << o->out;
    }
}

TEST_F(Mivractl, MonitorEndsWith1WhenThePortGoesAway) {
    // Held by pointer so that the simulator can be ended in the middle of the test, while the
    // monitor still runs.
    auto sim = std::make_unique<cp290sim::SimProcess>(std::vector<std::string>{"--no-pacing"});
    CtlRun monitor({"--port", sim->path(), "monitor"}, dir_);
    // The monitor needs time to open the port. Were the simulator gone before that, the run would
    // end with 3, for a port that cannot be opened, and not with 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.reset();
    // No line count is given: the monitor has to notice the loss and end by itself.
    const Outcome o = monitor.Finish();
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("went away"), std::string::npos) << o.err;
}

}  // namespace
