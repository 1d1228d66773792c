// The help library that ships with the program, read by the real help manager:
// every window and menu command has its page, and every link leads to a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/pm.h"
#include "platform/pm_help_testing.h"
#include "resources/resources.h"

namespace {

// Loads the library afresh for each test and gathers what the tests look up: the page names that
// links lead to, and the window and command ids that pages answer for.
class HelpLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* source = std::getenv("MIVRA_HELP_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "MIVRA_HELP_SOURCE_DIR names the folder of mivra.hlp";
        // Set before the instance is created, since the library is named below without a folder.
        PmSetHelpSearchFolders({source});
        hab = WinInitialize(0);
        HELPINIT init;
        init.cb = 44;
        init.pszHelpWindowTitle = "Mivra Help";
        init.pszHelpLibraryName = "mivra.hlp";
        instance = WinCreateHelpInstance(hab, &init);
        ASSERT_NE(instance, nullptr) << "help manager error " << init.ulReturnCode;
        pages = PmHelpPages(instance);
        for (const auto& page : pages) {
            names.insert(page.name);
            for (ULONG id : page.windows) ids.insert(id);
        }
    }
    void TearDown() override {
        WinTerminate(hab);
        // Clears the folder list, so that this fixture's folder does not stay set for later tests
        // in the same process.
        PmSetHelpSearchFolders({});
    }

    HAB hab = nullptr;
    HWND instance = nullptr;
    std::vector<HelpPageInfo> pages;
    std::set<std::string> names;
    std::set<ULONG> ids;
};

TEST_F(HelpLibraryTest, HasTheIndexUsingHelpAndAPageForTheMainWindow) {
    EXPECT_TRUE(names.count("index"));
    EXPECT_TRUE(names.count("using-help"));
    EXPECT_TRUE(ids.count(FID_CLIENT));
    EXPECT_EQ(WinSendMsg(instance, HM_HELP_INDEX, 0, 0), 0u);
    // With no page named, this request asks for the page on using help. A result of 0 means the
    // request was met, as the program's own help requests take it.
    EXPECT_EQ(WinSendMsg(instance, HM_DISPLAY_HELP, 0, 0), 0u);
}

TEST_F(HelpLibraryTest, EveryDialogAndMenuCommandHasItsPage) {
    for (const DialogTemplate& dialog : MivraResources().dialogs) {
        EXPECT_TRUE(ids.count(dialog.id)) << "dialog " << dialog.id << " (" << dialog.title << ")";
        // Goes one step beyond the id lookup: the help manager must also show the page when asked
        // by the dialog's id, which travels as a 16-bit value.
        EXPECT_EQ(
            WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(static_cast<USHORT>(dialog.id)), 0),
            0u);
    }
    for (const MenuItemTemplate& item : MivraResources().menu) {
        // Submenu headings and separators are passed over, so only the remaining items need a
        // page.
        if ((item.style & (MIS_SUBMENU | MIS_SEPARATOR)) != 0) continue;
        EXPECT_TRUE(ids.count(item.id)) << "menu command " << item.id << " (" << item.text << ")";
    }
}

TEST_F(HelpLibraryTest, EveryPageHasATitleAndEveryLinkLeadsToAPage) {
    for (const auto& page : pages) {
        // A title equal to the page's name counts as no heading, just like an empty one.
        EXPECT_FALSE(page.title.empty() || page.title == page.name)
            << page.name << " has no heading";
        for (const auto& link : page.links)
            EXPECT_TRUE(names.count(link)) << page.name << " -> " << link;
    }
}

// Walks the links outward from the index. A name is queued only when it first enters the reached
// set, so pages that link back to each other, such as index to a page and back to index, do not
// keep the loop going.
TEST_F(HelpLibraryTest, EveryPageIsReachableFromTheIndex) {
    std::set<std::string> reached = {"index"};
    std::vector<std::string> todo = {"index"};
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        for (const auto& page : pages) {
            if (page.name != name) continue;
            for (const auto& link : page.links)
                if (reached.insert(link).second) todo.push_back(link);
        }
    }
    // Only real pages are checked here; a link to a missing page also lands in the reached set,
    // and the test above is the one that reports it.
    for (const auto& name : names)
        EXPECT_TRUE(reached.count(name)) << name << " is not linked from anywhere";
}

}  // namespace
