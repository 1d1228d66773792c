#include "settings/settings.h"

#include <cerrno>
#include <cstring>

#include "platform/pm_win.h"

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

void LoadSettings(HAB hab) {
    errno = 0;
    ProfileHandle = PrfOpenProfile(hab, ProfileFileName);
    ProfileFailure.clear();
    if (ProfileHandle == nullptr) {
        ProfileFailure = errno != 0 ? std::strerror(errno) : "reason unknown";
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Profile not created", "Info", 0,
                      MB_OK | MB_INFORMATION | MB_MOVEABLE);
    }
    LoadSetting(KeyBaseHouse, BaseHouse, BaseHouseRoom);
    LoadSetting(KeyBaseComm, BaseComm, BaseCommRoom);
}

void CloseSettings() {
    PrfCloseProfile(ProfileHandle);
    ProfileHandle = nullptr;
}
