// What the port dialog offers: COM1..COM4, the serial devices present on this
// machine and the port now set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folder the devices are looked for in; tests give their own.
inline const std::filesystem::path DeviceFolder = "/dev";

// The serial devices under `devices`: every name in serial/by-id, then the
// ttyUSB*, ttyACM* and, of the ttyS* (most of which have no port behind them),
// those that open as a terminal. Each group in name order.
std::vector<std::string> SerialDevicesIn(const std::filesystem::path& devices);

// The port dialog's list: COM1..COM4 in that order, then the devices, and last
// the port now set when it is none of those; no name twice.
std::vector<std::string> PortChoices(std::string_view current,
                                     const std::filesystem::path& devices);
