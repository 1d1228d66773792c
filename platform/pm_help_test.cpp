// The help manager against real help libraries in a test folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/pm.h"
#include "platform/pm_help_errors.h"
#include "platform/pm_help_testing.h"
#include "platform/pm_testing.h"

namespace {

namespace fs = std::filesystem;

class HelpManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        folder = fs::temp_directory_path() / ("mivra_help_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        PmSetHelpSearchFolders({folder.string()});
    }
    void TearDown() override {
        PmSetHelpSearchFolders({});
        fs::remove_all(folder);
        WinTerminate(hab);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    HWND create(const char* library, ULONG* code) {
        HELPINIT init;
        init.cb = 44;
        init.ulReturnCode = 0xDEAD;
        init.pszHelpWindowTitle = "Test Help";
        init.pszHelpLibraryName = library;
        HWND instance = WinCreateHelpInstance(hab, &init);
        *code = init.ulReturnCode;
        return instance;
    }
    HAB hab = nullptr;
    fs::path folder;
};

constexpr const char* SmallLibrary =
    "notes before the first page are not shown\n"
    "::: index\n# Index\nSee [using help](using-help).\n"
    "::: using-help\n# Using help\nPress F1.\n"
    "::: main-window main\n# The main window\n";

TEST_F(HelpManagerTest, LibraryFoundOpensAndShowsIndex) {
    write("lib.hlp", SmallLibrary);
    ULONG code = 1;
    HWND instance = create("lib.hlp", &code);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(PmHelpShownPage(instance), "");
    EXPECT_EQ(WinSendMsg(instance, HM_HELP_INDEX, 0, 0), 0u);
    EXPECT_EQ(PmHelpShownPage(instance), "index");
}

}  // namespace
