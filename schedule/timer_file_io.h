// Timer files for mivractl: read whole into an image, and replaced whole.
#pragma once

#include <string>

#include "link/events_reply.h"

// A timer file is exactly 128 records of 28 bytes.
inline constexpr long TimerFileBytes = TimerEventCount * TimerFrameSize;

// Reads a whole timer file. A file of any other size (empty, cut short, a text
// file, a file with more after the records) is refused with its size and the
// size a timer file has, so nothing is ever sent or shown from what is not one.
// Empty string, or why it failed.
std::string ReadTimerFile(const std::string& path, TimerTableImage& table);

// The number of set events (command byte 3) among the whole records a file of
// any size holds; 0 when there is no such file, -1 when it cannot be read.
int SetEventsInFile(const std::string& path);

// Writes all 128 records through the one writer of files (a new file beside
// `path` under a name no one can guess, renamed over it), so the file is never
// left half written and nothing planted beside it is written. Empty string, or
// why not.
std::string ReplaceTimerFile(const std::string& path, const TimerTableImage& table);
