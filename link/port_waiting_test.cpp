// Programs waiting for the port: one that keeps saying it waits keeps its
// place; one stopped (Ctrl+Z) or hung loses it, so nobody gives way to it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "link/serial_port.h"
#include "tools/sim_process.h"

namespace {

using cp290sim::SimProcess;
using namespace std::chrono_literals;

enum class Waiter { KeepsWaiting, Stopped, GaveUp };

// Another process that opens the port and waits for it, in the way given.
pid_t StartWaiter(const std::string& device, Waiter how) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    SerialPort port;
    if (!port.Open(device)) ::_exit(1);
    port.AnnounceWaiting(true);
    if (how == Waiter::Stopped) ::raise(SIGSTOP);
    if (how == Waiter::GaveUp) port.AnnounceWaiting(false);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        if (how == Waiter::KeepsWaiting) port.AnnounceWaiting(true);
        std::this_thread::sleep_for(5ms);
    }
    ::_exit(0);
}

TEST(PortWaiting, OnlyAWaiterThatKeepsWaitingIsGivenWayTo) {
    SimProcess sim({"--no-pacing"});
    SerialPort port;
    ASSERT_TRUE(port.Open(sim.path()));
    const struct {
        Waiter how;
        bool givenWay;
        const char* what;
    } cases[] = {
        {Waiter::KeepsWaiting, true, "a waiter that renews its announcement"},
        {Waiter::Stopped, false, "a waiter stopped while it waited"},
        {Waiter::GaveUp, false, "a waiter that stopped waiting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t waiter = StartWaiter(sim.path(), c.how);
        ASSERT_GT(waiter, 0);
        if (c.how == Waiter::Stopped) {
            int status = 0;
            ASSERT_EQ(::waitpid(waiter, &status, WUNTRACED), waiter);
            ASSERT_TRUE(WIFSTOPPED(status));
        }
        // Long past the time an announcement holds unrenewed.
        std::this_thread::sleep_for(3 * WaitingFreshness + 200ms);
        EXPECT_EQ(port.OthersWaiting(), c.givenWay);
        ::kill(waiter, SIGKILL);
        ::waitpid(waiter, nullptr, 0);
        EXPECT_FALSE(port.OthersWaiting()) << "a waiter that ended still counts";
    }
}

}  // namespace
