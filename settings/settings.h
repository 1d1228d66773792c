// The program's two settings, the base house code letter and the serial port
// name, and the profile "mivra.ini" in the current folder that keeps them. The
// procedures work on what they are given: the window program keeps its own
// settings and profile (app/program_settings.h), mivractl reads the port name
// alone.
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

// Opens the profile "mivra.ini" in the current folder, creating it when absent;
// nullptr when neither works, with `failure` saying why (else it is cleared).
HINI OpenSettingsProfile(std::string& failure);
// Fills both settings from `profile`; a key it lacks, or no profile, leaves
// the setting as it was.
void ReadSettings(HINI profile, std::string& baseHouse, std::string& baseComm);
// The port name the profile holds, read as ReadSettings reads it: a profile
// without the key, or no profile, leaves `baseComm` as it was.
void ReadBaseComm(HINI profile, std::string& baseComm);
// Closes the profile, if open, and forgets it.
void CloseSettings(HINI& profile);
