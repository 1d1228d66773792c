// Reports handed on to every program listening on the port: none is lost in
// a burst, a listener stopped or killed costs the others nothing, nobody can
// take a listener's place beforehand, and a user who may not open the port
// can reach none.
#include "link/report_relay.h"

#include <glob.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/as_unprivileged_user.h"
#include "tools/sim_process.h"

namespace {

using cp290sim::SimProcess;
using namespace std::chrono_literals;

// Report number `n`: a unit report whose house, function and unit bytes spell n.
ReportBytes NumberedReport(int n) {
    ReportBytes report{};
    for (int i = 0; i < 6; ++i) report[static_cast<std::size_t>(i)] = 0xFF;
    report[6] = 1;
    const Byte payload[] = {static_cast<Byte>(0x60 | (n & 0x0F)), static_cast<Byte>(n >> 4), 0x80,
                            0x60};
    std::memcpy(&report[7], payload, 4);
    report[11] = Checksum(payload);
    return report;
}

int NumberOf(const ReportBytes& report) {
    return (report[7] & 0x0F) | (report[8] << 4);
}

// A listener in a process of its own: it listens, says so on a pipe, takes
// nothing until told to go, then writes how many different reports it took.
class ListenerProcess {
  public:
    explicit ListenerProcess(const std::string& device) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            Run(device, ready[1], go[0]);
        }
        ::close(ready[1]);
        ::close(go[0]);
        ready_ = ready[0];
        go_ = go[1];
    }
    ~ListenerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(ready_);
        ::close(go_);
    }
    pid_t Pid() const { return pid_; }
    // What the listener said when it started: "listening", or why not.
    std::string Started() { return ReadLine(); }
    // How many different reports it then took.
    std::string Taken() {
        if (::write(go_, "g", 1) != 1) return "no go";
        return ReadLine();
    }

  private:
    [[noreturn]] static void Run(const std::string& device, int ready, int go) {
        ControllerLink link;
        SerialPort& port = link.port;
        ReportRelayListener relay;
        std::string said = "listening";
        if (!port.Open(device))
            said = "cannot open the port";
        else if (!relay.Listen(link))
            said = relay.Error();
        said += "\n";
        if (::write(ready, said.data(), said.size()) < 0) ::_exit(1);
        char g;
        if (::read(go, &g, 1) != 1) ::_exit(1);
        std::set<int> numbers;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end) {
            for (const ReportBytes& report : relay.Take()) numbers.insert(NumberOf(report));
            std::this_thread::sleep_for(10ms);
        }
        const std::string taken = std::to_string(numbers.size()) + "\n";
        if (::write(ready, taken.data(), taken.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    std::string ReadLine() {
        std::string line;
        char c;
        while (::read(ready_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    pid_t pid_ = -1;
    int ready_ = -1;
    int go_ = -1;
};

TEST(ReportRelay, ABurstWaitsWholeForEveryListenerBusyElsewhere) {
    SimProcess sim({"--no-pacing"});
    ListenerProcess first(sim.path()), second(sim.path()), third(sim.path());
    for (ListenerProcess* listener : {&first, &second, &third})
        ASSERT_EQ(listener->Started(), "listening");
    ControllerLink link;
    SerialPort& port = link.port;
    ASSERT_TRUE(port.Open(sim.path()));
    // More than a listening socket's usual queue, all before any listener takes one.
    constexpr int Burst = 200;
    for (int n = 0; n < Burst; ++n) RelayReport(link, NumberedReport(n), RelayReach::Everyone);
    for (ListenerProcess* listener : {&first, &second, &third})
        EXPECT_EQ(listener->Taken(), std::to_string(Burst));
}

// A listener stopped (Ctrl+Z) or killed outright: the others still get every
// report, the stopped one too once it goes on, and the folder the killed one
// left is taken away by the next listener of that user.
TEST(ReportRelay, AListenerStoppedOrKilledCostsTheOthersNothing) {
    SimProcess sim({"--no-pacing"});
    // The folders for this device alone: other programs may come and go beside.
    struct stat device {};
    ASSERT_EQ(::stat(sim.path().c_str(), &device), 0);
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "/mivra-relay-%llx-*",
                  static_cast<unsigned long long>(device.st_rdev));
    const auto folders = [&pattern] {
        std::set<std::string> found;
        glob_t matches{};
        if (::glob((std::string(RelayFolderRoot) + pattern).c_str(), 0, nullptr, &matches) == 0)
            for (std::size_t i = 0; i < matches.gl_pathc; ++i) found.insert(matches.gl_pathv[i]);
        ::globfree(&matches);
        return found;
    };
    // A device number comes back with the next pseudo-terminal: a folder that
    // a listener of an earlier program left for it may still be there.
    const std::set<std::string> earlier = folders();
    const auto madeHere = [&earlier, &folders] {
        std::set<std::string> made;
        for (const std::string& folder : folders())
            if (earlier.count(folder) == 0) made.insert(folder);
        return made;
    };
    ListenerProcess killed(sim.path());
    ASSERT_EQ(killed.Started(), "listening");
    const std::set<std::string> killedFolder = madeHere();
    ASSERT_EQ(killedFolder.size(), 1u);
    ListenerProcess running(sim.path()), stopped(sim.path());
    for (ListenerProcess* listener : {&running, &stopped})
        ASSERT_EQ(listener->Started(), "listening");
    std::set<std::string> othersFolders = madeHere();
    othersFolders.erase(*killedFolder.begin());
    ASSERT_EQ(othersFolders.size(), 2u);
    ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
    ::waitpid(killed.Pid(), nullptr, 0);
    ASSERT_EQ(::kill(stopped.Pid(), SIGSTOP), 0);
    ControllerLink link;
    SerialPort& port = link.port;
    ASSERT_TRUE(port.Open(sim.path()));
    constexpr int Reports = 20;
    for (int n = 0; n < Reports; ++n) RelayReport(link, NumberedReport(n), RelayReach::Everyone);
    // Nobody publishes the killed listener's number any more: once it is old
    // enough not to be one still starting, the next listener removes it, and
    // only it: the stopped one's number is still published.
    std::this_thread::sleep_for(2500ms);
    ListenerProcess next(sim.path());
    ASSERT_EQ(next.Started(), "listening");
    const std::set<std::string> after = folders();
    EXPECT_EQ(after.count(*killedFolder.begin()), 0u);
    for (const std::string& folder : othersFolders) EXPECT_EQ(after.count(folder), 1u) << folder;
    EXPECT_EQ(running.Taken(), std::to_string(Reports));
    ASSERT_EQ(::kill(stopped.Pid(), SIGCONT), 0);
    EXPECT_EQ(stopped.Taken(), std::to_string(Reports));
}

// A report this program found in its own reply reaches its own listener too;
// one it already has in hand (read as a listener, its own command's answer)
// goes only to the other programs' listeners.
TEST(ReportRelay, ThisProgramsOwnListenerHearsOnlyWhatItHasNotReadItself) {
    SimProcess sim({"--no-pacing"});
    ControllerLink link;
    SerialPort& port = link.port;
    ASSERT_TRUE(port.Open(sim.path()));
    ReportRelayListener own;
    ASSERT_TRUE(own.Listen(link)) << own.Error();
    ListenerProcess other(sim.path());
    ASSERT_EQ(other.Started(), "listening");
    RelayReport(link, NumberedReport(1), RelayReach::Everyone);
    RelayReport(link, NumberedReport(2), RelayReach::OtherPrograms);
    std::vector<int> heard;
    for (const ReportBytes& report : own.Take()) heard.push_back(NumberOf(report));
    EXPECT_EQ(heard, std::vector<int>{1});
    EXPECT_EQ(other.Taken(), "2");
}

// Another process holds on to names of a kind a listener might choose; the
// listener listens all the same, and its reports reach it.
TEST(ReportRelay, NamesTakenBeforehandDoNotKeepAListenerFromListening) {
    SimProcess sim({"--no-pacing"});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(ready[0]);
        // Root squats as nobody; anyone else as what they are.
        if (::geteuid() == 0 && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) ::_exit(1);
        const pid_t next = ::getpid();
        std::vector<int> held;
        for (pid_t pid = next; pid < next + 64; ++pid) {
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "mivra-report-relay-" + std::to_string(pid);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                ::listen(fd, 1) == 0)
                held.push_back(fd);
        }
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char r;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    {
        ListenerProcess listener(sim.path());
        EXPECT_EQ(listener.Started(), "listening");
        ControllerLink link;
        SerialPort& port = link.port;
        ASSERT_TRUE(port.Open(sim.path()));
        for (int n = 0; n < 3; ++n) RelayReport(link, NumberedReport(n), RelayReach::Everyone);
        EXPECT_EQ(listener.Taken(), "3");
    }
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
}

TEST(ReportRelay, AUserWhoMayNotOpenThePortCannotReachAListener) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user who may not open the port: run as root";
    SimProcess sim({"--no-pacing"});
    ListenerProcess listener(sim.path());
    ASSERT_EQ(listener.Started(), "listening");
    // The simulator's port is root's alone; nobody finds the socket's folder
    // but can neither enter it nor connect.
    const std::string failure = AsUnprivilegedUser([] {
        glob_t found{};
        if (::glob((std::string(RelayFolderRoot) + "/mivra-relay-*").c_str(), 0, nullptr, &found) !=
            0)
            return std::string("no relay folder to try");
        std::string reached;
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            // Folders of this user's own monitors (other tests', say) are its to reach.
            struct stat folder {};
            if (::stat(found.gl_pathv[i], &folder) != 0 || folder.st_uid == ::geteuid()) continue;
            const std::string path = std::string(found.gl_pathv[i]) + "/reports";
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.data(), path.size());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                reached += path + " ";
            ::close(fd);
        }
        ::globfree(&found);
        return reached.empty() ? std::string() : "nobody connected to " + reached;
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
