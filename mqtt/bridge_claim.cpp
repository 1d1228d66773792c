/*
 * Tracks the claim on a prefix as a state, moved by connection events, other bridges' names and
 * the time the caller passes in. Serving has no way back, and a name once in givenWayTo_ stays,
 * after which TakeUp keeps returning false.
 */
#include "mqtt/bridge_claim.h"

#include <unistd.h>

#include <cstdio>
#include <random>

bool PrefixClaim::Connected(Clock::time_point now) {
    if (state_ == State::Serving) return false;
    state_ = State::Asking;
    answersEnd_ = now + AnswerTime;
    return true;
}

void PrefixClaim::Disconnected() {
    // A bridge already serving keeps its claim through a lost connection, so Connected does not
    // ask again.
    if (state_ == State::Asking) state_ = State::Waiting;
}

bool PrefixClaim::Asked(std::string_view other) {
    if (other == name_) return false;  // its own question, back from the broker
    if (state_ == State::Serving) return true;
    // Both ask at once: the name that sorts first goes on.
    if (state_ == State::Asking && other < name_ && !givenWayTo_) givenWayTo_ = std::string(other);
    return false;
}

void PrefixClaim::Answered(std::string_view other) {
    if (other == name_ || state_ == State::Serving || givenWayTo_) return;
    givenWayTo_ = std::string(other);
}

bool PrefixClaim::TakeUp(Clock::time_point now) {
    if (state_ != State::Asking || givenWayTo_ || now < answersEnd_) return false;
    state_ = State::Serving;
    return true;
}

std::string NewBridgeName() {
    std::random_device random;
    char text[160];
    char host[64] = "?";
    if (::gethostname(host, sizeof host) != 0) host[0] = '?';
    // gethostname need not end a name it cut short, so the end is set here.
    host[sizeof host - 1] = '\0';
    std::snprintf(text, sizeof text, "%08x%08x %s pid %ld", random(), random(), host,
                  static_cast<long>(::getpid()));
    return text;
}
