/*
 * Checks how the bridge's settings are read, from command-line words through Parse, from config
 * text given directly to ReadConfigText, and once from a real temporary file named with --config.
 * A good input is judged by the fields of the resulting config, a bad one by a missing config and
 * the wording of its error. Results are asserted present before they are dereferenced, so a
 * refusal ends the test with its message. The password tests at the end are separate: their
 * fixture makes files of chosen content and mode in a folder of its own, and ReadPasswordFile is
 * judged by the password, error and warning it returns.
 */
#include "mqtt/bridge_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/as_unprivileged_user.h"
#include "mqtt/password_file.h"

namespace {

// Takes a vector so that a test can write its words as a braced list, which a span parameter would
// not accept in C++20. The words are views: what they point to, here literals or a test's local
// buffer, must outlive the call.
ConfigResult Parse(std::vector<std::string_view> words) {
    return ParseBridgeCommandLine(words);
}

// Mixes the accepted spellings on purpose: a value as the next word or after '=', and addresses
// and kinds in either case, so b3:SWITCH must come out as B3 and Switch.
TEST(BridgeConfig, TheOneLineStartSetsEverything) {
    const ConfigResult r = Parse({"--broker", "mqtt.lan:1884", "--port", "/dev/ttyUSB0", "--unit",
                                  "A1:light:Porch", "--unit", "b3:SWITCH:Kettle", "--unit",
                                  "P16:light", "--prefix=x10", "--discovery-prefix", "ha", "--poll",
                                  "30", "--verbose", "--brightness-scale", "255"});
    ASSERT_TRUE(r.config) << r.error;
    const BridgeConfig& c = *r.config;
    EXPECT_EQ(c.brokerHost, "mqtt.lan");
    EXPECT_EQ(c.BrokerPort(), 1884);
    EXPECT_EQ(c.port, "/dev/ttyUSB0");
    EXPECT_EQ(c.prefix, "x10");
    EXPECT_EQ(c.discoveryPrefix, "ha");
    EXPECT_EQ(c.pollSeconds, 30);
    EXPECT_EQ(c.brightnessScale, 255);
    EXPECT_TRUE(c.verbose);
    // The count is asserted, not just expected, because the lines below index into the vector and
    // would read past its end if units were missing.
    ASSERT_EQ(c.units.size(), 3u);
    EXPECT_EQ(AddressText(c.units[0].address), "A1");
    EXPECT_EQ(c.units[0].kind, UnitKind::Light);
    EXPECT_EQ(c.units[0].name, "Porch");
    EXPECT_EQ(AddressText(c.units[1].address), "B3");
    EXPECT_EQ(c.units[1].kind, UnitKind::Switch);
    EXPECT_EQ(c.units[1].name, "Kettle");
    EXPECT_EQ(c.units[2].name, "P16");  // no name given: the address
}

// No port is given in the first two parses, so BrokerPort() derives it: 1883 with no CA file, 8883
// with one. A port that is written wins over both. The brackets separate an IPv6 address's own
// colons from the one before the port, and they are not part of the stored host.
TEST(BridgeConfig, DefaultsAndTheBrokerForms) {
    const ConfigResult none = Parse({});
    ASSERT_TRUE(none.config);
    EXPECT_EQ(none.config->brokerHost, "localhost");
    EXPECT_EQ(none.config->BrokerPort(), 1883);
    EXPECT_EQ(none.config->prefix, "mivra");
    EXPECT_EQ(none.config->discoveryPrefix, "homeassistant");
    EXPECT_FALSE(none.config->port.has_value());
    EXPECT_EQ(none.config->protocol, MqttProtocol::Automatic);

    const ConfigResult tls = Parse({"--broker", "[::1]", "--ca-file", "/etc/ssl/ca.pem"});
    ASSERT_TRUE(tls.config) << tls.error;
    EXPECT_EQ(tls.config->brokerHost, "::1");
    EXPECT_EQ(tls.config->BrokerPort(), 8883);
    const ConfigResult v6 = Parse({"--broker", "[fe80::1]:1999"});
    ASSERT_TRUE(v6.config) << v6.error;
    EXPECT_EQ(v6.config->brokerHost, "fe80::1");
    EXPECT_EQ(v6.config->BrokerPort(), 1999);
}

TEST(BridgeConfig, WrongOptionsSayWhatWasWrong) {
    // Each entry pairs the words with a fragment the error must contain. The fragments are the
    // parts a user needs, such as the refused value, the allowed range or the option to use
    // instead, so the rest of a message can be reworded without touching this table.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{"--password", "secret"}, "--password-file"},
        {{"--unit", "A17:light"}, "\"A17\""},
        {{"--unit", "A1:lamp"}, "\"lamp\""},
        {{"--unit", "A1"}, "ADDRESS:KIND"},
        {{"--broker", "host:0"}, "1 to 65535"},
        {{"--broker", ":1883"}, "HOST[:PORT]"},
        {{"--poll", "1"}, "5 to 86400"},
        {{"--sun-time", "24:00"}, "--sun-time \"24:00\": a local time HH:MM"},
        {{"--sun-time", "7"}, "a local time HH:MM"},
        {{"--location", "52.5"}, "--location \"52.5\": expected LAT,LON"},
        {{"--brightness-scale", "50"}, "100 or 255"},
        {{"--protocol", "4"}, "--protocol \"4\": the MQTT version is 5, 3.1.1 or auto"},
        {{"--prefix", "a/#"}, "topic prefix"},
        {{"--port"}, "--port needs NAME"},
        {{"--verbose=yes"}, "takes no value"},
        {{"--colour"}, "unknown option --colour"},
        {{"A1"}, "expected an option"},
        {{"--config", "/nonexistent/mivra-mqtt.ini"}, "/nonexistent/mivra-mqtt.ini"},
    };
    for (const auto& [words, expected] : cases) {
        const ConfigResult r = Parse(words);
        EXPECT_FALSE(r.config) << expected;
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
    }
}

TEST(BridgeConfig, TheFileIsReadAndTheOptionsOverrideIt) {
    const std::string text =
        "# the bridge\n"
        "[mqtt]\n"
        "broker = broker.lan:1885\n"
        "user = mivra\n"
        "password_file = /etc/mivra/mqtt-password\n"
        "Discovery_Prefix = ha\n"
        "protocol = 3.1.1\n"
        "\n"
        "[controller]\n"
        "port = /dev/ttyS1\n"
        "poll = 120\n"
        "[sun]\n"
        "schedule = /etc/mivra/porch.txt\n"
        "time = 4:30\n"
        "location = 52.52,13.405\n"
        "[units]\n"
        "A1 = light Porch light\n"
        "; B3 is the kettle\n"
        "B3 = switch\n";
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal. It also creates the file, which is then opened again by name.
    char name[] = "/tmp/mivra-mqtt-config-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Parse reads it.
    std::ofstream(name) << text;
    const ConfigResult r = Parse(
        {"--config", name, "--poll", "15", "--unit", "B3:light:Kitchen", "--unit", "C2:switch"});
    // Removed before the first assertion on the result, since a failing ASSERT returns at once and
    // would leave the file behind.
    std::remove(name);
    ASSERT_TRUE(r.config) << r.error;
    const BridgeConfig& c = *r.config;
    EXPECT_EQ(c.brokerHost, "broker.lan");
    EXPECT_EQ(c.BrokerPort(), 1885);
    EXPECT_EQ(c.user, "mivra");
    EXPECT_EQ(c.passwordFile, "/etc/mivra/mqtt-password");
    EXPECT_EQ(c.discoveryPrefix, "ha");
    EXPECT_EQ(c.protocol, MqttProtocol::V311);
    EXPECT_EQ(c.port, "/dev/ttyS1");
    // The file says 120 and the option 15; the option wins although --config stands before it.
    EXPECT_EQ(c.pollSeconds, 15);
    EXPECT_EQ(c.sunSchedule, "/etc/mivra/porch.txt");
    // Minutes after local midnight: 4:30 is 4 * 60 + 30 = 270. A one-digit hour is accepted.
    EXPECT_EQ(c.sunMinute, 4 * 60 + 30);
    ASSERT_TRUE(c.location);
    EXPECT_DOUBLE_EQ(c.location->latitude, 52.52);
    // The file gives A1 and B3, the options B3 and C2; B3 counts once, which leaves three in
    // address order.
    ASSERT_EQ(c.units.size(), 3u);
    EXPECT_EQ(c.units[0].name, "Porch light");
    EXPECT_EQ(c.units[1].kind, UnitKind::Light);  // the option's B3 replaced the file's
    EXPECT_EQ(c.units[1].name, "Kitchen");
    EXPECT_EQ(AddressText(c.units[2].address), "C2");
}

TEST(BridgeConfig, AWrongFileLineIsNamed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"broker = x\n", "f.ini line 1: \"broker\" stands before any section"},
        {"[mqtt]\n\nbrokr = x\n", "f.ini line 3: unknown key \"brokr\" in [mqtt]"},
        {"[mqtt]\nport = /dev/ttyS0\n", "f.ini line 2: unknown key \"port\" in [mqtt]"},
        {"[units]\nA1 = lamp\n", "f.ini line 2: \"lamp\": the kind is light"},
        {"[units]\nQ1 = light\n", "f.ini line 2: \"Q1\": expected a unit address"},
        {"[units]\nA1 = light\na1 = switch\n",
         "f.ini line 3: \"a1\" is named twice, first on line 2"},
        {"[mqtt\n", "f.ini line 1: \"[mqtt\": a section ends with ]"},
        {"[serial]\n", "f.ini line 1: unknown section [serial]"},
        {"[controller]\npoll = often\n", "f.ini line 2: \"often\": seconds from 5 to 86400"},
        {"[mqtt]\nprotocol = 3.1\n", "f.ini line 2: \"3.1\": the MQTT version is 5, 3.1.1 or auto"},
        {"[controller]\nprotocol = 5\n", "f.ini line 2: unknown key \"protocol\" in [controller]"},
        {"[sun]\ntime = 12:60\n", "f.ini line 2: \"12:60\": a local time HH:MM"},
        {"[sun]\nlocation = 95,10\n", "f.ini line 2: \"95,10\": expected LAT,LON"},
        {"[sun]\nport = x\n", "f.ini line 2: unknown key \"port\" in [sun]"},
        {"[controller]\njust words\n", "f.ini line 2: \"just words\": expected KEY = VALUE"},
    };
    for (const auto& [text, expected] : cases) {
        const ConfigResult r = ReadConfigText(text, "f.ini", BridgeConfig{});
        EXPECT_FALSE(r.config) << text;
        // Only the start is compared, so an expected text may stop before the message's end. An
        // empty error also fails here, as no expected text is empty.
        EXPECT_EQ(r.error.substr(0, expected.size()), expected) << r.error;
    }
}

// Names end up in topics, in Home Assistant's JSON and in logs: a control
// byte or a byte that is no UTF-8 is refused with the line it stands on.
TEST(BridgeConfig, NamesWithControlBytesOrNoUtf8AreRefusedWithTheirLine) {
    // Some literals are split because a \x escape takes every hex digit that follows: the 'a'
    // after \xFF and the 'c' after \xE9 would otherwise join the escape. The doubled backslashes
    // in the expected texts mean that the error shows a bad byte as printable characters, not raw.
    // C2 9B is well-formed UTF-8 but encodes the control character U+009B, so it is refused too,
    // while a lone C3 is a sequence cut short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[mqtt]\nprefix = mi\x1Bvra\n", "f.ini line 2: \"mi\\x1Bvra\": a topic prefix may hold"},
        {"[mqtt]\ndiscovery_prefix = h\xFF"
         "a\n",
         "f.ini line 2: \"h\\xFFa\": a topic prefix"},
        {"[mqtt]\nclient_id = id\x7F\n", "f.ini line 2: \"id\\x7F\": the client id may hold"},
        {"[mqtt]\nuser = \xC3\n", "f.ini line 2: \"\\xC3\": the user name may hold"},
        {"[units]\n\nA1 = light Porch\xC2\x9B\n",
         "f.ini line 3: \"Porch\\xC2\\x9B\": a unit's name"},
        {"[units]\nA1 = light Po\xE9"
         "ch\n",
         "f.ini line 2: \"Po\\xE9ch\": a unit's name"},
    };
    for (const auto& [text, expected] : cases) {
        const ConfigResult r = ReadConfigText(text, "f.ini", BridgeConfig{});
        EXPECT_FALSE(r.config) << text;
        EXPECT_EQ(r.error.substr(0, expected.size()), expected) << r.error;
    }
    // On the command line there is no file line to name, so the error starts with the option and
    // quotes just the name, not the whole A1:light:Porch value.
    const ConfigResult option = Parse({"--unit", "A1:light:Porch\x07"});
    ASSERT_FALSE(option.config);
    EXPECT_EQ(option.error,
              "--unit \"Porch\\x07\": a unit's name may hold no control characters "
              "and no bytes that are not UTF-8");
    // Letters of any script are names like any other.
    const ConfigResult kitchen = ReadConfigText("[units]\nA1 = light Küche\n", "f.ini", {});
    ASSERT_TRUE(kitchen.config) << kitchen.error;
    EXPECT_EQ(kitchen.config->units[0].name, "Küche");
}

TEST(BridgeConfig, AByteOrderMarkAtTheStartIsTaken) {
    const ConfigResult r =
        ReadConfigText("\xEF\xBB\xBF[mqtt]\nprefix = x10\n", "f.ini", BridgeConfig{});
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->prefix, "x10");
    // Only at the start: elsewhere it is a byte of a key like any other.
    EXPECT_FALSE(ReadConfigText("[mqtt]\n\xEF\xBB\xBFprefix = x10\n", "f.ini", {}).config);
}

TEST(BridgeConfig, TheDefaultClientIdIsThisHostsAndThisPrefixs) {
    EXPECT_EQ(DefaultClientId("pi4", "mivra"), "mivra-mqtt-pi4-mivra");
    // The slash and the space each become '_', while the dot in the host name stays.
    EXPECT_EQ(DefaultClientId("pi4.lan", "home/x10 cellar"), "mivra-mqtt-pi4.lan-home_x10_cellar");
    EXPECT_NE(DefaultClientId("a", "mivra"), DefaultClientId("b", "mivra"));
    EXPECT_NE(DefaultClientId("a", "up"), DefaultClientId("a", "down"));
    EXPECT_TRUE(Parse({}).config->clientId.empty()) << "filled in at start from the host name";
}

// The process id in the folder's name keeps test programs running at the same time apart. Tests
// within one process reuse the name, which works because each one removes the folder when it ends.
class PasswordFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("mivra-password-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Writes the bytes unchanged, then sets the mode. The order matters: a file of mode 0000 could
    // not be opened for writing by an ordinary user, and chmod gives the exact mode, where one
    // given at creation would be narrowed by the umask.
    std::string Make(const std::string& name, const std::string& bytes, mode_t mode) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(PasswordFileTest, OnlyARegularFileWithAFirstLineGivesAPassword) {
    const std::string fifo = (folder_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string password, error, warning;  // the start of error and warning
    };
    // The modes separate the warning cases: 0640 lets the group read and draws no warning, 0644
    // lets everyone read and does, though the password is still returned. A line ending, LF or
    // CRLF, is not part of the password and may be absent. A blank first line is an error and not
    // an empty password.
    const std::vector<Case> cases = {
        {Make("plain", "s3cret\nsecond line\n", 0600), "s3cret", "", ""},
        {Make("crlf", "s3cret\r\n", 0640), "s3cret", "", ""},
        {Make("shared", "s3cret", 0644), "s3cret", "",
         "the password file " + (folder_ / "shared").string() + " can be read by every user"},
        {Make("empty", "", 0600), "",
         "the password file " + (folder_ / "empty").string() + " is empty", ""},
        {Make("blank", "\n", 0600), "", "the password file", ""},
        // A pipe would hold the start until someone wrote to it.
        {fifo, "", "the password file " + fifo + " is not a regular file", ""},
        {folder_.string(), "", "the password file " + folder_.string() + " is not a regular file",
         ""},
        {(folder_ / "none").string(), "", "cannot read the password file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PasswordFile read = ReadPasswordFile(c.path);
        EXPECT_EQ(read.password, c.password);
        // rfind with position 0 matches only at the start, so this is a prefix test. An empty
        // expectation matches any text, which is why the next line also compares whether both are
        // empty; the warning is checked the same way.
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
        EXPECT_EQ(read.error.empty(), c.error.empty()) << read.error;
        EXPECT_EQ(read.warning.rfind(c.warning, 0), 0u) << read.warning;
        EXPECT_EQ(read.warning.empty(), c.warning.empty()) << read.warning;
    }
}

// The service's own user may be unable to read a file root made: said, with why.
TEST_F(PasswordFileTest, AFileThatCannotBeReadSaysWhy) {
    const std::string path = Make("roots", "s3cret\n", 0000);
    // Root may read a file whatever its mode, so a run as root would never see the refusal without
    // the change of user. The lambda reports what went wrong as text, and an empty string means
    // that both the error and the absence of a password were as expected.
    const std::string failure = AsUnprivilegedUser([&]() -> std::string {
        const PasswordFile read = ReadPasswordFile(path);
        const std::string expected =
            "cannot read the password file " + path + ": Permission denied";
        if (read.error != expected) return "got \"" + read.error + "\"";
        if (!read.password.empty()) return "a password came";
        return "";
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
