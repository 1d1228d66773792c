/*
 * Feeds scripted sequences of connection outcomes to a ProtocolChoice and checks, after each one,
 * which version it offers next and whether Took reported a change. The first test is table-driven:
 * each case gets a fresh object, so nothing learnt about one broker carries over to the next. The
 * second test pins down which words the setting's parser takes.
 */
#include "mqtt/protocol_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum ConnectionOutcome;
constexpr MqttVersion V5 = MqttVersion::V5;
constexpr MqttVersion V311 = MqttVersion::V311;

// One connection: the outcome handed to Took and the version expected from Version() afterwards.
// The steps of a case share one object, so the expected version can depend on earlier steps: Lost
// on 3.1.1 leads back to V5 after an unanswered close, but stays at V311 after a refusal by name.
struct Step {
    ConnectionOutcome outcome;
    MqttVersion next;  // the version of the connection after it
};

struct Case {
    const char* name;
    MqttProtocol setting;
    std::vector<Step> steps;
};

// Each case starts with the setting's first version and follows what the
// broker made of each connection.
TEST(ProtocolChoice, TheNextVersionFollowsWhatTheBrokerDid) {
    const std::vector<Case> cases = {
        {"a broker of MQTT 5 keeps it, through restarts that close connections unanswered",
         MqttProtocol::Automatic,
         {{Answered, V5}, {Lost, V5}, {ClosedUnanswered, V5}, {Answered, V5}}},
        {"a broker that refuses MQTT 5 by name gets 3.1.1 for good",
         MqttProtocol::Automatic,
         {{RefusedVersion, V311},
          {Answered, V311},
          {Lost, V311},
          {ClosedUnanswered, V311},
          {Answered, V311}}},
        {"a broker that closes MQTT 5 unanswered gets 3.1.1, and 5 first again at the next "
         "connection",
         MqttProtocol::Automatic,
         {{ClosedUnanswered, V311}, {Answered, V311}, {Lost, V5}, {ClosedUnanswered, V311}}},
        {"a broker that closes both unanswered (down behind a proxy) is asked in turn",
         MqttProtocol::Automatic,
         {{ClosedUnanswered, V311}, {ClosedUnanswered, V5}, {ClosedUnanswered, V311}}},
        {"a broker that refuses 3.1.1 by name after closing 5 gets 5 again",
         MqttProtocol::Automatic,
         {{ClosedUnanswered, V311}, {RefusedVersion, V5}, {Answered, V5}}},
        {"a refusal for the user or password changes nothing",
         MqttProtocol::Automatic,
         {{RefusedOther, V5}, {RefusedOther, V5}, {Answered, V5}}},
        {"MQTT 5 given is kept, refused or not",
         MqttProtocol::V5,
         {{RefusedVersion, V5}, {ClosedUnanswered, V5}}},
        {"3.1.1 given is kept", MqttProtocol::V311, {{RefusedVersion, V311}, {Lost, V311}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolChoice choice(c.setting);
        // Before any outcome, Automatic starts at V5 just as the fixed V5 setting does.
        EXPECT_EQ(choice.Version(), c.setting == MqttProtocol::V311 ? V311 : V5);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const MqttVersion before = choice.Version();
            const bool changed = choice.Took(c.steps[i].outcome);
            EXPECT_EQ(choice.Version(), c.steps[i].next) << "after step " << i;
            // Took must return true exactly when the version moved: ClosedUnanswered from V5 to
            // V311 is a change, Lost from V5 to V5 is not.
            EXPECT_EQ(changed, before != choice.Version()) << "after step " << i;
        }
    }
}

TEST(ProtocolChoice, TheSettingIsOneOfThreeWords) {
    EXPECT_EQ(ParseMqttProtocol("auto"), MqttProtocol::Automatic);
    EXPECT_EQ(ParseMqttProtocol("5"), MqttProtocol::V5);
    EXPECT_EQ(ParseMqttProtocol("3.1.1"), MqttProtocol::V311);
    // Near misses: the match is exact, so "5.0" does not pass for "5" nor "3.1" for "3.1.1".
    for (const char* wrong : {"", "4", "3.1", "5.0", "v5", "mqtt5", "311"}) {
        EXPECT_FALSE(ParseMqttProtocol(wrong)) << wrong;
    }
}

}  // namespace
