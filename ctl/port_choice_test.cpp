/*
 * Checks the choice of port against real profile files in a temporary folder, and the text for a
 * failed open without any port. The choice tests write a profile, call ChoosePortName and, where
 * it matters, read the file back to see that it was left alone. The failure tests pass in names,
 * reasons and group numbers directly, so they depend on no device.
 */
#include "ctl/port_choice.h"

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
        // The fixture's address and the process id together keep tests that run at the same time
        // apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("mivractl-port-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ini_ = (dir_ / "mivra.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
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
    // Opening a missing profile would create it, so this fails if the check for the file is
    // dropped.
    EXPECT_FALSE(std::filesystem::exists(ini_));
}

TEST_F(PortChoice, TheProfilesBaseCommIsUsedAndLeftAsItWas) {
    // The comment line and the unrelated key would show a profile that had been rewritten, even
    // with the same port in it.
    const std::string text = "; kept\n[mivra]\nBaseHouse=C\nBaseComm=/dev/ttyUSB0\n";
    WriteIni(text);
    EXPECT_EQ(ChoosePortName(std::nullopt, ini_), "/dev/ttyUSB0");
    EXPECT_EQ(IniText(), text);
}

TEST_F(PortChoice, AProfileWithoutTheKeyGivesCom1) {
    // The same key stands in another section first; COM4 as the answer would mean that sections
    // were ignored.
    WriteIni("[other]\nBaseComm=COM4\n[mivra]\nBaseHouse=B\n");
    EXPECT_EQ(ChoosePortName(std::nullopt, ini_), "COM1");
}

TEST_F(PortChoice, TheGivenPortWinsOverTheProfile) {
    WriteIni("[mivra]\nBaseComm=COM2\n");
    EXPECT_EQ(ChoosePortName(std::string("COM3"), ini_), "COM3");
}

TEST(PortOpenFailure, SaysWhichPortAndWhyAndWhatToCheck) {
    const std::string missing =
        PortOpenFailureText("/dev/ttyUSB9", "/dev/ttyUSB9", std::strerror(ENOENT));
    EXPECT_EQ(missing, "Cannot open /dev/ttyUSB9: " + std::string(std::strerror(ENOENT)) + "\n" +
                           PortMissingHint);
    EXPECT_EQ(missing.find("group"), std::string::npos);

    const std::string busy = PortOpenFailureText("COM1", "/dev/ttyS0", std::strerror(EBUSY));
    EXPECT_EQ(busy, "Cannot open COM1 (/dev/ttyS0): " + std::string(std::strerror(EBUSY)) + "\n");
}

// Joining a group is suggested only where it would let the user open the port.
TEST(PortOpenFailure, TheGroupHintOnlyWhereMembershipWouldHelp) {
    const unsigned dialout = 20;
    const std::vector<unsigned> outside = {1000, 27};
    const std::vector<unsigned> inside = {1000, 20};
    // Taken from strerror and not spelled out, so the test holds whatever wording the system uses.
    const std::string denied = std::strerror(EACCES);
    EXPECT_TRUE(GroupWouldLetIn(denied, dialout, outside));
    EXPECT_TRUE(GroupWouldLetIn(std::strerror(EPERM), dialout, outside));
    EXPECT_FALSE(GroupWouldLetIn(denied, dialout, inside)) << "already in the group";
    EXPECT_FALSE(GroupWouldLetIn(denied, std::nullopt, outside)) << "no device to look at";
    EXPECT_FALSE(GroupWouldLetIn(std::strerror(ENOENT), dialout, outside)) << "not there";
    EXPECT_FALSE(GroupWouldLetIn(std::strerror(EBUSY), dialout, outside)) << "held by another";
}

}  // namespace
