/*
 * Reads timer files into a table, counts their set events and replaces them. Reading insists on
 * the exact size, while counting accepts whatever whole records are there. The reader and the
 * replacer answer with a text that is empty on success; the counter answers with a number.
 */
#include "schedule/timer_file_io.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/replace_file.h"
#include "link/encodings.h"
#include "link/frames.h"
#include "link/timer_table.h"
#include "schedule/timer_file_records.h"
#include "schedule/timer_files.h"

namespace {

// An error of 0 means no reason was recorded, so EIO stands in for it and the text never reports
// success.
std::string CannotRead(const std::string& path, int error) {
    return "cannot read " + path + ": " + std::strerror(error != 0 ? error : EIO);
}

}  // namespace

std::string ReadTimerFile(const std::string& path, TimerTableImage& table) {
    const FileStream file(std::fopen(path.c_str(), "rb"));
    if (!file) return CannotRead(path, errno);
    // One byte more than a timer file tells a longer one, without reading a
    // file of any length (a pipe, a device) to its end.
    std::array<unsigned char, TimerFileBytes + 1> bytes;
    // Cleared so that a value left by an earlier call can't pass for the reason of a failed read.
    errno = 0;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()) != 0) return CannotRead(path, errno);
    if (got != static_cast<std::size_t>(TimerFileBytes)) {
        struct stat info {};
        std::string size = std::to_string(got) + " bytes";
        // The read stops at 3585 bytes, so for a regular file of 5000 the true size comes from
        // fstat; a pipe that long is only "more than 3584 bytes".
        if (::fstat(::fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode))
            size = std::to_string(info.st_size) + " bytes";
        else if (got > static_cast<std::size_t>(TimerFileBytes))
            size = "more than " + std::to_string(TimerFileBytes) + " bytes";
        return path + " is " + size + ", not a timer file: a timer file is " +
               std::to_string(TimerFileBytes) + " bytes (128 records of 28)";
    }
    // The table is first touched here, so a refused file leaves it unchanged. Record 2 starts at
    // byte 56.
    for (std::size_t n = 0; n < table.size(); ++n) {
        TimerFrameBytes record;
        std::memcpy(record.data(), bytes.data() + n * TimerFrameSize, record.size());
        table[n] = FrameFromBytes(record);
    }
    return {};
}

int SetEventsInFile(const std::string& path) {
    struct stat info {};
    // Only a missing file counts as 0 here; after any other stat failure fopen decides.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return 0;
    const FileStream file(std::fopen(path.c_str(), "rb"));
    if (!file) return -1;
    int set = 0;
    TimerFrameBytes record;
    for (int n = 0; n < TimerEventCount; ++n) {
        // A partial last record isn't counted: 60 bytes hold two records, and the last 4 bytes are
        // dropped.
        if (std::fread(record.data(), record.size(), 1, file.get()) != 1) break;
        if (IsSetEntry(FrameFromBytes(record))) ++set;
    }
    return std::ferror(file.get()) != 0 ? -1 : set;
}

std::string ReplaceTimerFile(const std::string& path, const TimerTableImage& table) {
    return ReplaceFileWhole(path, [&table](std::FILE* out) { return WriteTimerTable(out, table); });
}
