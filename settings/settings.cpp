#include "settings/settings.h"

#include <cerrno>
#include <cstring>

namespace {

void LoadSetting(HINI profile, std::string_view key, std::string& setting, std::size_t room) {
    ULONG size = 0;
    PrfQueryProfileSize(profile, ProfileApplication, key, &size);
    if (size == 0) return;  // absent: the default stays
    const std::string fallback = setting;
    PrfQueryProfileString(profile, ProfileApplication, key, fallback, setting,
                          static_cast<ULONG>(room + 1));
}

}  // namespace

bool OpenSettingsProfile() {
    errno = 0;
    ProfileHandle = PrfOpenProfile(nullptr, ProfileFileName);
    ProfileFailure.clear();
    if (ProfileHandle != nullptr) return true;
    ProfileFailure = errno != 0 ? std::strerror(errno) : "reason unknown";
    return false;
}

void ReadSettings() {
    LoadSetting(ProfileHandle, KeyBaseHouse, BaseHouse, BaseHouseRoom);
    ReadBaseComm(ProfileHandle, BaseComm);
}

void ReadBaseComm(HINI profile, std::string& baseComm) {
    LoadSetting(profile, KeyBaseComm, baseComm, BaseCommRoom);
}

void CloseSettings() {
    PrfCloseProfile(ProfileHandle);
    ProfileHandle = nullptr;
}
