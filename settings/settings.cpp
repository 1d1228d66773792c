/*
 * Connects the two settings to the profile calls: opening with a readable reason on failure,
 * loading into strings the caller has already filled with defaults, and closing.
 */
#include "settings/settings.h"

#include <cerrno>
#include <cstring>

namespace {

// The size counts the terminator, so an empty stored value gives 1 and replaces the default, while
// 0 means no key or no profile.
void LoadSetting(HINI profile, std::string_view key, std::string& setting, std::size_t room) {
    ULONG size = 0;
    PrfQueryProfileSize(profile, ProfileApplication, key, &size);
    if (size == 0) return;  // absent: the default stays
    const std::string fallback = setting;
    PrfQueryProfileString(profile, ProfileApplication, key, fallback, setting,
                          static_cast<ULONG>(room + 1));
}

}  // namespace

HINI OpenSettingsProfile(std::string& failure) {
    // Not every failing path of the open sets errno itself, so an older value left here could be
    // reported as the reason.
    errno = 0;
    HINI profile = PrfOpenProfile(nullptr, ProfileFileName);
    failure.clear();
    if (profile == nullptr) failure = errno != 0 ? std::strerror(errno) : "reason unknown";
    return profile;
}

void ReadSettings(HINI profile, std::string& baseHouse, std::string& baseComm) {
    LoadSetting(profile, KeyBaseHouse, baseHouse, BaseHouseRoom);
    ReadBaseComm(profile, baseComm);
}

void ReadBaseComm(HINI profile, std::string& baseComm) {
    LoadSetting(profile, KeyBaseComm, baseComm, BaseCommRoom);
}

// Nulling the caller's handle makes a second call harmless, since closing null does nothing.
void CloseSettings(HINI& profile) {
    PrfCloseProfile(profile);
    profile = nullptr;
}
