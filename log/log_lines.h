// The activity log's text and where each of its rows starts, kept as texts are
// appended, so that the view reads only the rows it shows, however long the log.
// The text goes to the log file at once; when the file cannot be written (a
// read-only folder, a full disk, another program's log) the whole text is kept in memory from then
// on, under one line at the top that says why, so that nothing is lost from sight. Knows nothing of
// windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A row is at most this many characters; a longer line goes on in the next row.
inline constexpr std::size_t LogRowRoom = 4095;

struct LogLines {
    LogLines() = default;
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::string fileName;
    int fd = -1;                              // the log file, read and written; -1 once in memory
    std::string memory;                       // the whole text, once the file cannot be written
    std::string failure;                      // why the file cannot be written; empty while it can
    std::uint64_t size = 0;                   // bytes of text so far
    std::vector<std::uint64_t> rowStarts{0};  // each row's start; the last is the unfinished row's
    std::size_t unfinishedLength = 0;         // characters in the unfinished row so far
};

// Creates or empties the log file and keeps it locked (flock) while it is open;
// the log starts in memory, under the line that says why, when the file cannot
// be written, when its name is a symbolic link (never followed), or when
// another program holds the file's lock (its log is left as it is).
void OpenLogLines(LogLines& log, std::string_view fileName);
void CloseLogLines(LogLines& log);
// Appends one text unchanged. Returns true when the file has just failed and
// the line that says so was put at the top.
bool AddLogText(LogLines& log, std::string_view text);
// Rows that are complete: ended by a newline, or full with the line going on.
std::size_t LogRowCount(const LogLines& log);
// Up to count complete rows from row first (numbered from 0), without their newlines.
std::vector<std::string> ReadLogRows(const LogLines& log, std::size_t first, std::size_t count);
