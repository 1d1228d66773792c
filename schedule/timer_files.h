// Timer files (*.tmr): a timer table's image, 128 records of 28 bytes, no
// header. One file is current at a time; its stream and name are kept by the
// program that shows it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "link/controller_link.h"
#include "schedule/timer_file_records.h"

inline constexpr const char* InitialTimerFileName = "untitled.tmr";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// An open C stream that closes itself.
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// An existing file is opened for reading and updating, or for reading alone
// when it may not be written (a later save then says it failed); only a name
// that does not exist yet is created. An existing file is never emptied here.
// Returns whether the stream reads an existing file.
bool OpenCurrentTimerFile(FileStream& file, const std::string& name);

// The table goes into a new file that takes the current one's place only once
// every record is on the disk, so a failure part way leaves the schedule saved
// before. The table counts as saved only then, and `eventsChanged` is cleared;
// otherwise it stays, so quitting still asks, and "Timers not saved to <name>"
// is reported.
void SaveTableToCurrentFile(ControllerLink& link, FileStream& file, const std::string& name,
                            const TimerTableImage& table, bool& eventsChanged);
