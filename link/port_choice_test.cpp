/*
 * Checks the choice of the port name and the wording of a failed open, without opening a port. The
 * name tests write a small profile into a folder of their own and pass its path to ChoosePortName.
 * The wording tests build PortOpenError values by hand, so no device has to fail. The group rule
 * is tested through GroupWouldLetIn with made-up group lists, which keeps the result independent
 * of the account that runs the tests.
 */
#include "link/port_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class PortChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture's address and the process id together keep test processes that run at the
        // same time out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("mivractl-port-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ini_ = (dir_ / "mivra.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the code under test reads it.
    void WriteIni(const std::string& text) { std::ofstream(ini_) << text; }
    std::string IniText() const {
        std::ifstream in(ini_);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir_;
    std::string ini_;
};

TEST_F(PortChoice, WithoutAProfileItIsCom1AndNoProfileIsMade) {
    EXPECT_EQ(ChoosePortName(std::nullopt, ini_), "COM1");
    EXPECT_FALSE(std::filesystem::exists(ini_));
}

TEST_F(PortChoice, TheProfilesBaseCommIsUsedAndLeftAsItWas) {
    // The comment line and the other key are there to show up a rewrite: the whole text is
    // compared afterwards, not just the one setting.
    const std::string text = "; kept\n[mivra]\nBaseHouse=C\nBaseComm=/dev/ttyUSB0\n";
    WriteIni(text);
    EXPECT_EQ(ChoosePortName(std::nullopt, ini_), "/dev/ttyUSB0");
    EXPECT_EQ(IniText(), text);
}

TEST_F(PortChoice, AProfileWithoutTheKeyGivesCom1) {
    // The key stands in another section with a value other than the default, so a lookup that
    // ignored sections would give COM4 and fail here.
    WriteIni("[other]\nBaseComm=COM4\n[mivra]\nBaseHouse=B\n");
    EXPECT_EQ(ChoosePortName(std::nullopt, ini_), "COM1");
}

TEST_F(PortChoice, TheGivenPortWinsOverTheProfile) {
    WriteIni("[mivra]\nBaseComm=COM2\n");
    EXPECT_EQ(ChoosePortName(std::string("COM3"), ini_), "COM3");
}

PortOpenError SystemError(int error) {
    return {PortOpenError::Kind::System, error};
}

TEST(PortOpenFailure, SaysWhichPortAndWhyAndWhatToCheck) {
    struct Case {
        const char* name;
        const char* device;
        PortOpenError error;
        std::string text;
    };
    // The expected reasons come from strerror, as the real ones do, so the test does not depend on
    // the library's wording.
    const std::string missing = std::strerror(ENOENT);
    // The three codes for a missing port get the hint; a busy port and a file that is no serial
    // device end after the reason. No case is a refusal for permission, since that text would
    // depend on the groups of whoever runs the test.
    const Case cases[] = {
        {"/dev/ttyUSB9", "/dev/ttyUSB9", SystemError(ENOENT),
         "Cannot open /dev/ttyUSB9: " + missing + "\n" + PortMissingHint},
        {"COM4", "/dev/ttyS3", SystemError(ENXIO),
         "Cannot open COM4 (/dev/ttyS3): " + std::string(std::strerror(ENXIO)) + "\n" +
             PortMissingHint},
        {"COM2", "/dev/ttyS1", SystemError(ENODEV),
         "Cannot open COM2 (/dev/ttyS1): " + std::string(std::strerror(ENODEV)) + "\n" +
             PortMissingHint},
        {"COM1", "/dev/ttyS0", SystemError(EBUSY),
         "Cannot open COM1 (/dev/ttyS0): " + std::string(std::strerror(EBUSY)) + "\n"},
        {"/dev/null",
         "/dev/null",
         {PortOpenError::Kind::NotASerialDevice, 0},
         "Cannot open /dev/null: Not a serial device\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortOpenFailureText(c.name, c.device, c.error), c.text) << c.name;
}

// Joining a group is suggested only where it would let the user open the port.
TEST(PortOpenFailure, TheGroupHintOnlyWhereMembershipWouldHelp) {
    const unsigned dialout = 20;
    const std::vector<unsigned> outside = {1000, 27};
    const std::vector<unsigned> inside = {1000, 20};
    struct Case {
        const char* why;
        PortOpenError error;
        std::optional<unsigned> deviceGroup;
        // A reference, so the lists above must outlive the cases.
        const std::vector<unsigned>& userGroups;
        bool hint;
    };
    // The first two cases differ from those after them by one condition or more: with group 20,
    // the list {1000, 27} gives the hint and {1000, 20} does not.
    const Case cases[] = {
        {"refused, not in the group", SystemError(EACCES), dialout, outside, true},
        {"not permitted, not in the group", SystemError(EPERM), dialout, outside, true},
        {"already in the group", SystemError(EACCES), dialout, inside, false},
        {"no device to look at", SystemError(EACCES), std::nullopt, outside, false},
        {"not there", SystemError(ENOENT), dialout, outside, false},
        {"held by another", SystemError(EBUSY), dialout, outside, false},
        {"no serial device", {PortOpenError::Kind::NotASerialDevice, 0}, dialout, outside, false},
        {"no failure", {}, dialout, outside, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupWouldLetIn(c.error, c.deviceGroup, c.userGroups), c.hint) << c.why;
}

}  // namespace
