// The house letters and port names the dialogs' read-only spin buttons step
// through. An event's day, mode and function lists are in event_fields.h.
#pragma once

#include <array>

inline constexpr std::array<const char*, 16> HouseLetters = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"};

inline constexpr std::array<const char*, 4> PortNames = {"COM1", "COM2", "COM3", "COM4"};
