// The program's two settings, the base house code letter and the serial port
// name, and the profile "mivra.ini" in the current folder that keeps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/pm_profile.h"

inline constexpr std::string_view ProfileFileName = "mivra.ini";
inline constexpr std::string_view ProfileApplication = "mivra";
inline constexpr std::string_view KeyBaseHouse = "BaseHouse";
inline constexpr std::string_view KeyBaseComm = "BaseComm";

// Room for each value, in characters. The port name may be a device path such
// as /dev/serial/by-id/..., so its room is a path's.
inline constexpr std::size_t BaseHouseRoom = 1;
inline constexpr std::size_t BaseCommRoom = 4095;

inline constexpr std::string_view DefaultBaseHouse = "A";
inline constexpr std::string_view DefaultBaseComm = "COM1";

extern std::string BaseHouse;
extern std::string BaseComm;
extern HINI ProfileHandle;
// Why the profile could not be opened or created; empty when it was.
extern std::string ProfileFailure;

// Opens the profile "mivra.ini" in the current folder, creating it when absent;
// false when neither works, with ProfileFailure saying why.
bool OpenSettingsProfile();
// Fills both settings from the open profile; a key it lacks, or no profile,
// leaves the setting as it was.
void ReadSettings();
// The port name the profile holds, read as ReadSettings reads it: a profile
// without the key, or no profile, leaves `baseComm` as it was.
void ReadBaseComm(HINI profile, std::string& baseComm);
void CloseSettings();
