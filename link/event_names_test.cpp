#include "link/event_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every name reads back as the very code it was written for, and no two names
// share a text: a report, a dialog and a timer text file all rely on that.
TEST(EventNames, EachNameReadsBackAsItsOwnCode) {
    std::set<std::string> texts;
    for (const DayName& name : DayNames) {
        EXPECT_EQ(FindDayName(name.text), &name) << name.text;
        EXPECT_TRUE(texts.insert(name.text).second) << name.text;
    }
    for (const CodeName& name : ModeNames) {
        EXPECT_EQ(ModeFromName(name.text), name.code) << name.text;
        EXPECT_STREQ(ModeName(name.code), name.text);
        EXPECT_TRUE(texts.insert(name.text).second) << name.text;
    }
    for (const CodeName& name : FunctionNames) {
        EXPECT_EQ(FunctionFromName(name.text), name.code) << name.text;
        EXPECT_STREQ(FunctionName(name.code), name.text);
        EXPECT_TRUE(texts.insert(name.text).second) << name.text;
    }
}

TEST(EventNames, BytesWithoutANameGiveNone) {
    struct Case {
        const char* what;
        const char* name;
    };
    const Case cases[] = {
        {"no days", DayBitsName(0)},
        {"two days", DayBitsName(DayMonday | DayFriday)},
        {"a bit past Sunday", DayBitsName(0x80)},
        {"mode 1", ModeName(1)},
        {"Normal with Today", ModeName(ModeNormal | ModeToday)},
        {"function 0", FunctionName(0)},
        {"function with a level", FunctionName(0x52)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, nullptr) << c.what;
    EXPECT_EQ(FindDayName("monday"), nullptr);  // the dialogs' texts match exactly
    EXPECT_FALSE(ModeFromName(" "));            // a blank list item
}

TEST(EventNames, OneTimeDaysGoByTheModeFlags) {
    EXPECT_STREQ(OneTimeDayName(ModeNormal | ModeToday), "Today");
    EXPECT_STREQ(OneTimeDayName(ModeSecurity | ModeTomorrow), "Tomorrow");
    EXPECT_STREQ(OneTimeDayName(ModeNormal | ModeToday | ModeTomorrow), "Today");
    EXPECT_STREQ(OneTimeDayName(ModeNormal), "Past event");
}
