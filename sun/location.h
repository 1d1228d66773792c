// Where sun times are computed for: `Latitude=` and `Longitude=` in the
// [mivra] section of mivra.ini, or "LAT,LON" from a command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/pm_profile.h"
#include "sun/sun_times.h"

inline constexpr std::string_view KeyLatitude = "Latitude";
inline constexpr std::string_view KeyLongitude = "Longitude";

// What to do when a sun time is asked for and no location is set.
inline constexpr const char* NoLocationText =
    "sun times need the location: set Latitude= and Longitude= (decimal degrees, north and "
    "east positive) in the [mivra] section of mivra.ini, or give --location LAT,LON";

// "52.52,13.405": latitude -90..90, longitude -180..180.
std::optional<Location> ParseLocation(std::string_view text);

struct LocationSetting {
    std::optional<Location> location;  // both keys present and valid
    std::string error;                 // a key present but wrong, or only one of them
};

// Reads both keys from an open profile; neither key present gives neither a
// location nor an error.
LocationSetting ReadLocationSetting(HINI profile);

// The same from the profile file at `path`, which is only read: a missing
// file gives neither a location nor an error, and is not created.
LocationSetting ReadLocationFromFile(const std::string& path);
