// The location sun times are computed for: from a command line and from the
// profile, with a clear word for what is wrong.
#include "sun/location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Location, ReadsDecimalDegreesNorthAndEastPositive) {
    const auto berlin = ParseLocation("52.52,13.405");
    ASSERT_TRUE(berlin.has_value());
    EXPECT_DOUBLE_EQ(berlin->latitude, 52.52);
    EXPECT_DOUBLE_EQ(berlin->longitude, 13.405);
    // A space after the comma is accepted, and minus signs stand for south and west.
    const auto southWest = ParseLocation("-33.87, -70.5");
    ASSERT_TRUE(southWest.has_value());
    EXPECT_DOUBLE_EQ(southWest->latitude, -33.87);
    EXPECT_DOUBLE_EQ(southWest->longitude, -70.5);
    // NaN needs its own case because it compares false with every bound, so a check that only
    // rejects values below or above the range would let it through.
    for (const char* wrong : {"", "52.52", "52.52;13.4", "91,0", "0,180.5", "north,east",
                              "52.52,13.4,1", "nan,0", "52.52,"})
        EXPECT_FALSE(ParseLocation(wrong).has_value()) << wrong;
}

TEST(Location, ComesFromTheProfileWithoutCreatingIt) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("mivra-location-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ini = dir / "mivra.ini";
    struct Case {
        const char* text;
        bool located;
        const char* error;  // a part of it; empty for none
    };
    // Latitude 95 is a number but lies outside -90..90. In the last case both keys stand in
    // another section, which counts as neither being set.
    const Case cases[] = {
        {"[mivra]\nBaseComm=COM2\nLatitude=52.52\nLongitude=-13.4\n", true, ""},
        {"[mivra]\nBaseComm=COM2\n", false, ""},
        {"[mivra]\nLatitude=52.52\n", false, "sets Latitude but not Longitude"},
        {"[mivra]\nLatitude=95\nLongitude=0\n", false, "Latitude=95 is not decimal degrees"},
        {"[mivra]\nLatitude=1\nLongitude=east\n", false, "Longitude=east is not decimal degrees"},
        {"[other]\nLatitude=52.52\nLongitude=13.4\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on file before
        // it is read; opening it again replaces the previous case's text.
        std::ofstream(ini) << c.text;
        const LocationSetting got = ReadLocationFromFile(ini.string());
        EXPECT_EQ(got.location.has_value(), c.located);
        // Searching for an empty string succeeds in any text, so the cases without an error need
        // an exact comparison.
        if (*c.error == '\0')
            EXPECT_EQ(got.error, "");
        else
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
    }
    const LocationSetting located = ReadLocationFromFile(ini.string() + "-missing");
    EXPECT_FALSE(located.location.has_value());
    EXPECT_FALSE(fs::exists(ini.string() + "-missing"));
    fs::remove_all(dir);
}

}  // namespace
