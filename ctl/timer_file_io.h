// Timer files for mivractl: read whole into an image, and replaced whole.
#pragma once

#include <string>

#include "schedule/events_reply.h"

// Reads the records the file holds in full, as the window program opens a
// timer file; entries past them stay zero. Empty string, or why it failed.
std::string ReadTimerFile(const std::string& path, TimerTableImage& table);

// Writes all 128 records into a new file beside `path` and renames it over
// `path`, so the file is never left half written. Empty string, or why not.
std::string ReplaceTimerFile(const std::string& path, const TimerTableImage& table);

// The whole of a text file. Empty string, or why it could not be read.
std::string ReadTextFile(const std::string& path, std::string& text);
