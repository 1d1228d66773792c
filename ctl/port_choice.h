// Which serial port mivractl uses, and what it says when that port cannot be
// opened.
#pragma once

#include <optional>
#include <string>

// The --port name when given, else BaseComm of the profile file when it holds
// one, else COM1. The profile is only read: a missing one is not created.
std::string ChoosePortName(const std::optional<std::string>& given, const std::string& profilePath);

// "cannot open port COM1 (/dev/ttyS0): Permission denied", and for a port that
// the user may not use, how to be let in.
std::string PortOpenFailureText(const std::string& portName, const std::string& device,
                                const std::string& reason);
