#include "settings/settings.h"

#include <cerrno>
#include <cstring>

namespace {

void LoadSetting(std::string_view key, std::string& setting, std::size_t room) {
    ULONG size = 0;
    PrfQueryProfileSize(ProfileHandle, ProfileApplication, key, &size);
    if (size == 0) return;  // absent: the default stays
    const std::string fallback = setting;
    PrfQueryProfileString(ProfileHandle, ProfileApplication, key, fallback, setting,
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
    LoadSetting(KeyBaseHouse, BaseHouse, BaseHouseRoom);
    LoadSetting(KeyBaseComm, BaseComm, BaseCommRoom);
}

void CloseSettings() {
    PrfCloseProfile(ProfileHandle);
    ProfileHandle = nullptr;
}
