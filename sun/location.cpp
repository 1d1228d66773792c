/*
 * Turns latitude and longitude texts into a location, taken either from one "latitude,longitude"
 * text or from two profile keys. Both ways use the same number check, so they accept the same
 * forms and ranges. Reading from a profile tells apart no location set, which gives an empty
 * result without a message, and a half-set or malformed one, which gives a message for the user.
 */
#include "sun/location.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "settings/settings.h"

namespace {

std::optional<double> Degrees(std::string_view text, double limit) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus sign, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "52.5N" stops at the N and is refused. from_chars
    // also reads "nan", which would pass the range comparison, hence the finite check.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

// A key present with an empty value gives an empty string, not nothing, so it is later reported as
// malformed instead of absent.
std::optional<std::string> Value(HINI profile, std::string_view key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(profile, ProfileApplication, key, &size) || size == 0)
        return std::nullopt;
    std::string text;
    // The size already counts the terminator, so this room is more than enough: a value of 4
    // characters has size 5, is asked for with 6, and comes back uncut.
    PrfQueryProfileString(profile, ProfileApplication, key, "", text, size + 1);
    return text;
}

}  // namespace

std::optional<Location> ParseLocation(std::string_view text) {
    // Splits at the first comma; a further comma stays in the longitude part, where the number
    // check refuses it.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto latitude = Degrees(text.substr(0, comma), 90);
    const auto longitude = Degrees(text.substr(comma + 1), 180);
    if (!latitude || !longitude) return std::nullopt;
    return Location{*latitude, *longitude};
}

LocationSetting ReadLocationSetting(HINI profile) {
    const auto latitude = Value(profile, KeyLatitude);
    const auto longitude = Value(profile, KeyLongitude);
    if (!latitude && !longitude) return {};
    if (!latitude || !longitude)
        return {std::nullopt, std::string(ProfileFileName) + " sets " +
                                  std::string(latitude ? KeyLatitude : KeyLongitude) + " but not " +
                                  std::string(latitude ? KeyLongitude : KeyLatitude)};
    const auto lat = Degrees(*latitude, 90);
    if (!lat)
        return {std::nullopt, std::string(ProfileFileName) + ": Latitude=" + *latitude +
                                  " is not decimal degrees from -90 to 90"};
    const auto lon = Degrees(*longitude, 180);
    if (!lon)
        return {std::nullopt, std::string(ProfileFileName) + ": Longitude=" + *longitude +
                                  " is not decimal degrees from -180 to 180"};
    return {Location{*lat, *lon}, {}};
}

LocationSetting ReadLocationFromFile(const std::string& path) {
    std::error_code error;
    // Opening a missing profile would create it, so this check keeps a mere read from leaving an
    // empty file behind.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    HINI profile = PrfOpenProfile(nullptr, path);
    if (profile == nullptr) return {};
    LocationSetting setting = ReadLocationSetting(profile);
    PrfCloseProfile(profile);
    return setting;
}
