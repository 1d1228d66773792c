// String and message tables: the program's module by default, texts cut as a
// buffer of the given size would hold them.
#include <array>
#include <cstring>

#include "platform/pm_test_support.h"

namespace {

// The ids skip 24, which the first test uses as the string that is not there.
constexpr std::array<StringTemplate, 3> kStrings = {
    {{22, "Mivra"}, {23, "mivra.hlp"}, {25, " - "}}};
constexpr std::array<StringTemplate, 1> kMessages = {{{32, "Failed to load help manager."}}};
const ResourceModule kProgram{{}, {}, kStrings, kMessages, {}, IconTemplate{0, {}}};
constexpr std::array<StringTemplate, 1> kOtherStrings = {{{22, "Other"}}};
// Shares id 22 with kProgram under another text, so the text loaded shows which module was
// searched.
const ResourceModule kOther{{}, {}, kOtherStrings, {}, {}, IconTemplate{0, {}}};

class ResourcesTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        // Set again before each test, because AModuleCanBeNamed leaves the program module null.
        WinSetProgramModule(&kProgram);
    }
};

TEST_F(ResourcesTest, StringsAreCutToTheBuffer) {
    struct Case {
        ULONG id;
        LONG maxChars;
        const char* text;
    };
    const Case cases[] = {
        {22, 60, "Mivra"},     {22, 6, "Mivra"}, {22, 5, "Mivr"}, {22, 1, ""},
        {23, 20, "mivra.hlp"}, {25, 4, " - "},   {25, 3, " -"},   {24, 20, ""},  // no string 24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.maxChars);
        // Starts non-empty so that the rows expecting "" prove the old text is cleared, for a
        // missing id as well as for a buffer of 1.
        std::string text = "old";
        EXPECT_EQ(WinLoadString(hab, NULLHANDLE, c.id, c.maxChars, text),
                  static_cast<LONG>(std::strlen(c.text)));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ResourcesTest, MessagesComeFromTheirOwnTable) {
    std::string text;
    // The result counts the 28 characters of the text without a terminator.
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 32, 50, text), 28);
    EXPECT_EQ(text, "Failed to load help manager.");
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 31, 50, text), 0);
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 22, 50, text), 0) << "a string is no message";
}

TEST_F(ResourcesTest, AModuleCanBeNamed) {
    std::string text;
    EXPECT_EQ(WinLoadString(hab, &kOther, 22, 60, text), 5);
    EXPECT_EQ(text, "Other");
    // Naming a module serves that one call and leaves the default alone.
    EXPECT_EQ(WinQueryProgramModule(), &kProgram);
    // Without a default, a null module has no table to search.
    WinSetProgramModule(nullptr);
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 22, 60, text), 0);
}

}  // namespace
