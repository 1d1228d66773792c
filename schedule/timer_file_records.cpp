// Moving a timer table to and from a timer file's stream, record by record.
#include "schedule/timer_file_records.h"

#include "link/timer_table.h"

int LoadTimerTable(std::FILE* file, TimerTableImage& table) {
    if (file == nullptr) return 0;
    std::rewind(file);
    int loaded = 0;
    for (TimerFrame& entry : table) {
        TimerFrameBytes record;
        // A record cut short by the end of the file is left out, so no entry is
        // ever made of one record's start and another's end.
        if (std::fread(record.data(), record.size(), 1, file) != 1) break;
        entry = FrameFromBytes(record);
        ++loaded;
    }
    std::rewind(file);
    return loaded;
}

bool WriteTimerTable(std::FILE* file, const TimerTableImage& table) {
    if (file == nullptr) return false;
    std::rewind(file);
    bool written = true;
    for (const TimerFrame& entry : table) {
        const TimerFrameBytes record = ToBytes(entry);
        if (std::fwrite(record.data(), record.size(), 1, file) != 1) {
            written = false;
            break;
        }
    }
    // The records sit in the stream's buffer until the flush: a full disk shows here.
    if (std::fflush(file) != 0) written = false;
    std::rewind(file);
    return written;
}
