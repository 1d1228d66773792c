/*
 * Moves timer tables and text between disk and memory, answering with an empty string on success
 * and a message on failure. Both timer functions pass the table through the global TimerTable, so
 * each overwrites what it held and two calls must not overlap.
 */
#include "ctl/timer_file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "schedule/timer_file_records.h"
#include "schedule/timer_table.h"

namespace {

// Reads errno, so it must run before a later library call can change it; ReplaceTimerFile
// therefore stores the reason before it removes the temporary file.
std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

std::string ReadTimerFile(const std::string& path, TimerTableImage& table) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "cannot read " + path + ": " + Reason();
    // Zeroed first, or entries beyond the end of a short file would keep values from the table
    // loaded before.
    TimerTable = TimerTableImage{};
    LoadTimerTable(file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return "cannot read " + path + ": read error";
    // Reached only after a read without error, so a failure leaves the caller's table untouched.
    table = TimerTable;
    return {};
}

std::string ReplaceTimerFile(const std::string& path, const TimerTableImage& table) {
    // The process number keeps two processes off the same temporary file: week.tmr in process 42
    // uses week.tmr.new-42. Staying in the same directory lets rename replace the target in one
    // step.
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return "cannot write " + temporary + ": " + Reason();
    // The file keeps the permissions it had.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) ::fchmod(::fileno(file), old.st_mode & 07777);
    TimerTable = table;
    bool written = WriteTimerTable(file);
    std::string reason = written ? std::string{} : Reason();
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (written && ::fsync(::fileno(file)) != 0) {
        written = false;
        reason = Reason();
    }
    // fclose stands first in the condition so that it runs even after a failed write; `written`
    // then keeps the earlier reason from being replaced.
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = Reason();
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = Reason();
        std::remove(temporary.c_str());
        return "cannot replace " + path + ": " + reason;
    }
    if (!written) {
        std::remove(temporary.c_str());
        return "cannot write " + temporary + ": " + reason;
    }
    return {};
}

std::string ReadTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + path + ": " + Reason();
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file is no error: inserting an empty buffer sets the fail bit of `all`, not of
    // `in`, and the text comes back empty.
    if (in.bad()) return "cannot read " + path + ": read error";
    text = all.str();
    return {};
}
