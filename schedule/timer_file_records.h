// A timer table to and from a timer file's stream: 128 records of 28 bytes,
// record n being entry n byte for byte, no header.
#pragma once

#include <cstdio>

#include "link/timer_table.h"

// Reads whole 28-byte records from the start of the stream into entries 0, 1, ...
// (at most 128); a record the file holds only in part is not used, and entries
// past the last whole record keep what they held. Returns how many entries were
// replaced; the stream is left at its start.
int LoadTimerTable(std::FILE* file, TimerTableImage& table);
// Writes the 128 entries from the start of the stream and flushes them; true only
// when every record was written and the flush succeeded. The stream is left at
// its start.
bool WriteTimerTable(std::FILE* file, const TimerTableImage& table);
