// One bridge a prefix on a broker. Two bridges on the same topics would both
// answer every command, and each would take away the other's Home Assistant
// entities as "no longer configured". So before a bridge serves its prefix it
// asks on <prefix>/bridge/ping, with a name of its own, whether another bridge
// serves it; one that does answers on <prefix>/bridge/here. Only a bridge
// that is running answers, so a bridge that died leaves nothing behind that
// could keep its successor out. Two bridges asking at once: the one whose name
// sorts first goes on, the other gives way.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class PrefixClaim {
  public:
    using Clock = std::chrono::steady_clock;
    // How long an answer is waited for: a bridge in the middle of an exchange
    // still takes its messages in every few milliseconds.
    static constexpr std::chrono::milliseconds AnswerTime{1500};

    explicit PrefixClaim(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    // A connection to the broker was made. True when the question is to be
    // asked now (the ping published); false when the prefix is already served.
    bool Connected(Clock::time_point now);
    // The connection was lost while asking: asked again at the next one.
    void Disconnected();
    // Another bridge's question. True when this one answers that it is here.
    bool Asked(std::string_view other);
    // Another bridge said it is here.
    void Answered(std::string_view other);
    // True once, when the time for answers has passed with none: the bridge
    // now serves the prefix.
    bool TakeUp(Clock::time_point now);

    bool Serving() const { return state_ == State::Serving; }
    // The other bridge's name, once this one must give way.
    const std::optional<std::string>& GivenWayTo() const { return givenWayTo_; }

  private:
    enum class State { Waiting, Asking, Serving };
    std::string name_;
    State state_ = State::Waiting;
    Clock::time_point answersEnd_{};
    std::optional<std::string> givenWayTo_;
};

// A name no other bridge has: random, then this machine's name and the process.
std::string NewBridgeName();
