#include "mqtt/host_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/as_unprivileged_user.h"

namespace {

// A process that holds the name until the test ends it, as another bridge
// would; as root it may first become the user nobody.
class Holder {
  public:
    Holder(const std::string& broker, const std::string& clientId, bool asNobody) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(stop_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop_[1]);
            if (asNobody && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) ::_exit(1);
            std::string error;
            const char held = HoldClientIdOnThisHost(broker, clientId, error) ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            char ignored;
            while (::read(stop_[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop_[0]);
        char held = 'n';
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~Holder() {
        ::close(stop_[1]);  // the holder reads the end and leaves
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool Held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int stop_[2] = {-1, -1};
    bool held_ = false;
};

std::string UniqueId() {
    return "host-lock-test-" + std::to_string(::getpid());
}

}  // namespace

// Only a bridge of this user with the same client id on the same broker keeps
// another from starting.
TEST(HoldClientId, OnlyOurOwnHolderOfTheSameIdAndBrokerRefuses) {
    struct Case {
        const char* what;
        std::string broker;
        std::string clientId;
        bool refused;
    };
    const std::string id = UniqueId();
    const Case cases[] = {
        {"same id, same broker", "127.0.0.1:1883", id, true},
        {"same id, another broker", "127.0.0.1:1884", id, false},
        {"another id, same broker", "127.0.0.1:1883", id + "-other", false},
    };
    Holder holder("127.0.0.1:1883", id, false);
    ASSERT_TRUE(holder.Held());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each try is made by a process of its own, which gives its hold back as it ends.
        Holder second(c.broker, c.clientId, false);
        EXPECT_EQ(second.Held(), !c.refused);
    }
    std::string error;
    EXPECT_FALSE(HoldClientIdOnThisHost("127.0.0.1:1883", id, error));
    EXPECT_NE(error.find("uses the client id " + id), std::string::npos) << error;
}

// Abstract names belong to nobody: another user who takes the name first must
// not keep the bridge from starting.
TEST(HoldClientId, ANameAnotherUserTookFirstKeepsNobodyOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    const std::string id = UniqueId() + "-squatted";
    Holder squatter("127.0.0.1:1883", id, true);
    ASSERT_TRUE(squatter.Held());
    std::string error;
    EXPECT_TRUE(HoldClientIdOnThisHost("127.0.0.1:1883", id, error)) << error;
}
