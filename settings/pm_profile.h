// Settings profiles: string values under an application name and a key, kept in
// a plain INI text file that a person can read and edit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The profile calls are spelled as the window system spells them, with its
// anchor block (not used: the profile is a plain file) and its 32-bit count.
// The window layer's types header names the same types the same way.
struct AnchorBlock;
using HAB = AnchorBlock*;
using ULONG = std::uint32_t;

struct ProfileObject;
using HINI = ProfileObject*;

// Opens the profile file, creating it when it does not exist; null when neither
// works, with errno saying why.
HINI PrfOpenProfile(HAB hab, std::string_view fileName);
// Size of the stored value including its terminator; false and 0 when absent.
bool PrfQueryProfileSize(HINI ini, std::string_view app, std::string_view key, ULONG* size);
// Copies the value (or defaultText when absent) into text, at most maxChars - 1
// characters; returns the length copied.
ULONG PrfQueryProfileString(HINI ini, std::string_view app, std::string_view key,
                            std::string_view defaultText, std::string& text, ULONG maxChars);
// Stores the value and writes the file at once.
bool PrfWriteProfileString(HINI ini, std::string_view app, std::string_view key,
                           std::string_view value);
bool PrfCloseProfile(HINI ini);

// A profile held in memory only, made from the text a profile file would hold:
// the calls above read and change it as they do a file's, and touch no file.
// For checking the profile's rules at speed.
HINI OpenProfileText(std::string_view text);
// The text the profile's file holds, or would hold, now.
std::string ProfileText(HINI ini);
