#include "app/load_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/program_settings.h"
#include "link/fresh_program_folder.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh folder, as the program does in its working folder.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramSettings();
        hab = WinInitialize(0);
        PmClearMessageBoxCalls();
        PmSetMessageBoxResponder([](const MessageBoxCall&) { return MBID_OK; });
    }
    // Before the folder goes: no profile is left open in it.
    void TearDown() override {
        PmSetMessageBoxResponder(nullptr);
        ResetProgramSettings();
    }
    static void WriteProfile(const std::string& text) { std::ofstream("mivra.ini") << text; }

    FreshProgramFolder folder;
    HAB hab = nullptr;
};

TEST_F(SettingsTest, FirstRunCreatesProfileAndKeepsDefaults) {
    LoadSettings(hab);
    EXPECT_NE(ProfileHandle, nullptr);
    EXPECT_TRUE(fs::exists("mivra.ini"));
    EXPECT_EQ(BaseHouse, "A");
    EXPECT_EQ(BaseComm, "COM1");
    EXPECT_TRUE(PmMessageBoxCalls().empty());
}

TEST_F(SettingsTest, StoredValuesReplaceDefaultsKeyByKey) {
    struct Case {
        const char* profile;
        const char* house;
        const char* comm;
    };
    const Case cases[] = {
        {"[mivra]\nBaseHouse=C\n", "C", "COM1"},
        {"[mivra]\nBaseComm=COM3\n", "A", "COM3"},
        {"[mivra]\nBaseHouse=P\nBaseComm=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n", "P",
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        // A value longer than the setting's room is cut to that room.
        {"[mivra]\nBaseHouse=KLM\n", "K", "COM1"},
        // An empty value is a stored value too.
        {"[mivra]\nBaseComm=\n", "A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ResetProgramSettings();  // each profile is read as by a program just started
        WriteProfile(c.profile);
        LoadSettings(hab);
        EXPECT_EQ(BaseHouse, c.house);
        EXPECT_EQ(BaseComm, c.comm);
    }
}

TEST_F(SettingsTest, PortPathLongerThanItsRoomIsCut) {
    const std::string longPath = "/dev/" + std::string(5000, 'x');
    WriteProfile("[mivra]\nBaseComm=" + longPath + "\n");
    LoadSettings(hab);
    EXPECT_EQ(BaseComm, longPath.substr(0, BaseCommRoom));
}

TEST_F(SettingsTest, ProfileThatCannotBeCreatedIsSaidAndDefaultsStay) {
    // A folder named like the profile cannot be opened as a file, even by root.
    fs::create_directory("mivra.ini");
    LoadSettings(hab);
    EXPECT_EQ(ProfileHandle, nullptr);
    EXPECT_EQ(ProfileFailure, "Is a directory");  // the main window's log says it
    ASSERT_EQ(PmMessageBoxCalls().size(), 1u);
    const MessageBoxCall& box = PmMessageBoxCalls().front();
    EXPECT_EQ(box.text, "Profile not created");
    EXPECT_EQ(box.title, "Info");
    EXPECT_EQ(box.style, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    EXPECT_EQ(BaseHouse, "A");
    EXPECT_EQ(BaseComm, "COM1");
}

}  // namespace
