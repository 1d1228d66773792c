// Which serial port mivractl uses, and what it says when that port cannot be
// opened.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "link/serial_port.h"

// The --port name when given, else BaseComm of the profile file when it holds
// one, else COM1. The profile is only read: a missing one is not created.
std::string ChoosePortName(const std::optional<std::string>& given, const std::string& profilePath);

// What to check when the port is not there, on the line after the failure.
inline constexpr const char* PortMissingHint =
    "Check that the serial adapter is plugged in and that --port names the "
    "controller's port (COM1 .. COM4 or a device path).\n";

// Whether joining the device's group would let the user open it: only when
// the open was refused for permission and the device's group is not one of
// the user's. A file the user's own group may not read needs no new group.
bool GroupWouldLetIn(const PortOpenError& error, std::optional<unsigned> deviceGroup,
                     std::span<const unsigned> userGroups);

// The window program's line, "Cannot open COM1 (/dev/ttyS0): Permission
// denied", then for a port that is not there what to check, and for one whose
// group the user is not in how to be let in.
std::string PortOpenFailureText(const std::string& portName, const std::string& device,
                                const PortOpenError& error);
