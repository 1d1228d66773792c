/*
 * Keeps the settings in globals that start at their defaults; the reset closes the profile before
 * restoring them.
 */
#include "app/program_settings.h"

#include "settings/settings.h"

std::string BaseHouse{DefaultBaseHouse};
std::string BaseComm{DefaultBaseComm};
HINI ProfileHandle = nullptr;
std::string ProfileFailure;

void ResetProgramSettings() {
    CloseSettings(ProfileHandle);
    ProfileFailure.clear();
    BaseHouse = DefaultBaseHouse;
    BaseComm = DefaultBaseComm;
}
