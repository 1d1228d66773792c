// Sun times against published tables (the NOAA solar calculator and the US
// Naval Observatory's tables, rounded to the minute):
// midsummer and midwinter at three places on both sides of Greenwich and of
// the equator, and a place far north where the sun stays up or down all day.
#include "sun/sun_times.h"

#include <gtest/gtest.h>

#include <string>

#include "sun/sun_time_words.h"
#include "sun/test_time_zone.h"

namespace {

// Time zones as POSIX rules, so the test needs no zone database.
constexpr const char* NewYorkZone = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* LondonZone = "GMT0BST,M3.5.0/1,M10.5.0";
constexpr const char* SydneyZone = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* OsloZone = "CET-1CEST,M3.5.0,M10.5.0/3";

constexpr Location NewYork{40.7128, -74.0060};
constexpr Location London{51.5072, -0.1276};
constexpr Location Sydney{-33.8688, 151.2093};
constexpr Location Tromso{69.6492, 18.9553};

int Minutes(const char* clock) {
    return ((clock[0] - '0') * 10 + (clock[1] - '0')) * 60 + (clock[3] - '0') * 10 +
           (clock[4] - '0');
}

struct Published {
    const char* place;
    const char* zone;
    Location where;
    LocalDate date;
    SunEvent event;
    const char* time;  // local, as the table gives it
};

TEST(SunTimes, MatchPublishedTablesWithinTwoMinutes) {
    const Published table[] = {
        {"New York", NewYorkZone, NewYork, {2026, 6, 21}, SunEvent::Sunrise, "05:25"},
        {"New York", NewYorkZone, NewYork, {2026, 6, 21}, SunEvent::Sunset, "20:31"},
        {"New York", NewYorkZone, NewYork, {2026, 6, 21}, SunEvent::Dawn, "04:52"},
        {"New York", NewYorkZone, NewYork, {2026, 6, 21}, SunEvent::Dusk, "21:04"},
        {"New York", NewYorkZone, NewYork, {2026, 12, 21}, SunEvent::Sunrise, "07:17"},
        {"New York", NewYorkZone, NewYork, {2026, 12, 21}, SunEvent::Sunset, "16:32"},
        {"New York", NewYorkZone, NewYork, {2026, 12, 21}, SunEvent::Dawn, "06:45"},
        {"New York", NewYorkZone, NewYork, {2026, 12, 21}, SunEvent::Dusk, "17:04"},
        {"London", LondonZone, London, {2026, 6, 21}, SunEvent::Sunrise, "04:43"},
        {"London", LondonZone, London, {2026, 6, 21}, SunEvent::Sunset, "21:21"},
        {"London", LondonZone, London, {2026, 12, 21}, SunEvent::Sunrise, "08:04"},
        {"London", LondonZone, London, {2026, 12, 21}, SunEvent::Sunset, "15:54"},
        // Summer in the south, and a local date that starts on the day before at Greenwich.
        {"Sydney", SydneyZone, Sydney, {2026, 12, 21}, SunEvent::Sunrise, "05:41"},
        {"Sydney", SydneyZone, Sydney, {2026, 12, 21}, SunEvent::Sunset, "20:05"},
        {"Sydney", SydneyZone, Sydney, {2026, 6, 21}, SunEvent::Sunrise, "07:00"},
        {"Sydney", SydneyZone, Sydney, {2026, 6, 21}, SunEvent::Sunset, "16:54"},
    };
    for (const Published& p : table) {
        const TimeZoneForTest zone(p.zone);
        const SunTime got = LocalSunTime(p.event, p.where, p.date);
        SCOPED_TRACE(std::string(p.place) + " " + LocalDateText(p.date) + " " +
                     SunEventWord(p.event));
        ASSERT_TRUE(got.minuteOfDay.has_value()) << got.whyNot;
        // Two minutes is what a schedule may be off; the tables agree with each
        // other to the minute, and so must these times: the sun's place taken
        // for the year 2000's equinox instead of the date's moves every time
        // here by a minute and a half.
        EXPECT_NEAR(*got.minuteOfDay, Minutes(p.time), 1);
    }
}

TEST(SunTimes, FarNorthGivesNoTimeWhereTheSunStaysUpOrDown) {
    const TimeZoneForTest zone(OsloZone);
    struct Case {
        LocalDate date;
        SunEvent event;
        const char* why;  // empty: there is a time
    };
    const Case cases[] = {
        {{2026, 6, 21}, SunEvent::Sunset, "the sun stays above the horizon all day"},
        {{2026, 6, 21}, SunEvent::Sunrise, "the sun stays above the horizon all day"},
        {{2026, 6, 21}, SunEvent::Dusk, "less than 6 degrees below the horizon all night"},
        {{2026, 12, 21}, SunEvent::Sunrise, "the sun stays below the horizon all day"},
        {{2026, 12, 21}, SunEvent::Sunset, "the sun stays below the horizon all day"},
        // The polar night still has its civil twilight around noon.
        {{2026, 12, 21}, SunEvent::Dawn, ""},
        {{2026, 12, 21}, SunEvent::Dusk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LocalDateText(c.date) + " " + SunEventWord(c.event));
        const SunTime got = LocalSunTime(c.event, Tromso, c.date);
        if (*c.why == '\0') {
            ASSERT_TRUE(got.minuteOfDay.has_value()) << got.whyNot;
            EXPECT_GT(*got.minuteOfDay, Minutes("08:00"));
            EXPECT_LT(*got.minuteOfDay, Minutes("15:00"));
        } else {
            EXPECT_FALSE(got.minuteOfDay.has_value()) << *got.minuteOfDay;
            EXPECT_NE(got.whyNot.find(c.why), std::string::npos) << got.whyNot;
            EXPECT_NE(got.whyNot.find(LocalDateText(c.date)), std::string::npos) << got.whyNot;
        }
    }
}

TEST(SunTimes, FollowTheTimeZoneAcrossTheChangeOfClocks) {
    // New York's clocks go forward on 8 March 2026: sunset moves an hour later overnight.
    const TimeZoneForTest zone(NewYorkZone);
    const auto before = LocalSunTime(SunEvent::Sunset, NewYork, {2026, 3, 7}).minuteOfDay;
    const auto after = LocalSunTime(SunEvent::Sunset, NewYork, {2026, 3, 8}).minuteOfDay;
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(*after - *before, 61, 1);
}

TEST(SunTimeWords, ReadOffsetsAndBoundsAndWriteThemBack) {
    struct Case {
        std::vector<std::string> words;
        std::size_t used;
        std::string text;  // as written back; empty when the words are wrong
    };
    const Case cases[] = {
        {{"dusk"}, 1, "dusk"},
        {{"Dusk+00:30", "Normal"}, 1, "dusk+00:30"},
        {{"sunrise-00:15"}, 1, "sunrise-00:15"},
        {{"dusk+00:30", "not-before", "17:00", "On"}, 3, "dusk+00:30 not-before 17:00"},
        {{"dawn", "NOT-AFTER", "06:30", "not-before", "05:00"},
         5,
         "dawn not-before 05:00 not-after 06:30"},
        {{"sunset+0:30"}, 1, "sunset+00:30"},
        {{"sunset+00:60"}, 0, ""},
        {{"dusk*00:30"}, 0, ""},
        {{"noon"}, 0, ""},
        {{"dusk", "not-before"}, 0, ""},
        {{"dusk", "not-before", "17"}, 0, ""},
        {{"dusk", "not-before", "18:00", "not-after", "17:00"}, 0, ""},
        {{"dusk", "not-before", "17:00", "not-before", "18:00"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        const SunTimeParse parse = ParseSunTimeWords(c.words);
        if (c.text.empty()) {
            EXPECT_FALSE(parse.words.has_value());
            EXPECT_FALSE(parse.expected.empty());
            continue;
        }
        ASSERT_TRUE(parse.words.has_value()) << parse.expected;
        EXPECT_EQ(parse.used, c.used);
        EXPECT_EQ(SunTimeText(*parse.words), c.text);
    }
}

TEST(SunTimeWords, OffsetAndBoundsMoveTheSunsTimeButNeverToAnotherDay) {
    const TimeZoneForTest zone(NewYorkZone);
    const LocalDate winter{2026, 12, 21};
    const int dusk = *LocalSunTime(SunEvent::Dusk, NewYork, winter).minuteOfDay;
    const auto at = [&](SunTimeWords w) { return ResolveSunTime(w, NewYork, winter); };
    EXPECT_EQ(at({SunEvent::Dusk, 30, {}, {}}).minuteOfDay, dusk + 30);
    EXPECT_EQ(at({SunEvent::Dusk, -15, {}, {}}).minuteOfDay, dusk - 15);
    // Dusk is near 17:04 here: a bound after it holds the time, one before it does not.
    EXPECT_EQ(at({SunEvent::Dusk, 0, Minutes("18:00"), {}}).minuteOfDay, Minutes("18:00"));
    EXPECT_EQ(at({SunEvent::Dusk, 0, Minutes("16:00"), {}}).minuteOfDay, dusk);
    EXPECT_EQ(at({SunEvent::Dusk, 0, {}, Minutes("16:30")}).minuteOfDay, Minutes("16:30"));
    const ResolvedTime late = at({SunEvent::Dusk, 8 * 60, {}, {}});
    EXPECT_FALSE(late.minuteOfDay.has_value());
    EXPECT_NE(late.whyNot.find("another day"), std::string::npos) << late.whyNot;
    // A bound brings a time that would have left the day back into it.
    EXPECT_EQ(at({SunEvent::Dusk, 8 * 60, {}, Minutes("23:30")}).minuteOfDay, Minutes("23:30"));
}

TEST(LocalDates, OnlyDatesThatExistAreRead) {
    EXPECT_EQ(ParseLocalDate("2026-12-17"), (LocalDate{2026, 12, 17}));
    EXPECT_EQ(ParseLocalDate("2028-02-29"), (LocalDate{2028, 2, 29}));
    for (const char* wrong : {"2026-02-29", "2026-04-31", "2026-13-01", "2026-1-01", "26-12-17",
                              "2026/12/17", "", "2026-12-17x"})
        EXPECT_FALSE(ParseLocalDate(wrong).has_value()) << wrong;
}

}  // namespace
