#include "mqtt/daemon_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "log/printable_text.h"

namespace {

bool verbose = false;
std::mutex writing;

// systemd names the journal's stream in JOURNAL_STREAM as "device:inode";
// standard error is that stream only when they match (not when redirected).
bool ToJournal() {
    static const bool journal = [] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        struct stat status {};
        if (stream == nullptr || ::fstat(2, &status) != 0) return false;
        const std::string own = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
        return own == stream;
    }();
    return journal;
}

// The syslog priorities the journal reads from a line's start.
int Priority(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return 3;
        case LogLevel::Warning:
            return 4;
        case LogLevel::Info:
            return 6;
        case LogLevel::Debug:
            return 7;
    }
    return 6;
}

const char* Word(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error: ";
        case LogLevel::Warning:
            return "warning: ";
        default:
            return "";
    }
}

}  // namespace

void SetLogVerbose(bool on) {
    verbose = on;
}
bool LogVerbose() {
    return verbose;
}

void LogLine(LogLevel level, std::string_view text) {
    if (level == LogLevel::Debug && !verbose) return;
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // One line per event: a text of many lines is joined. What came from
    // outside (a topic, a payload, a config line) may hold any bytes: none of
    // them reaches the journal or a terminal as a control byte.
    std::string joined(text);
    for (char& c : joined)
        if (c == '\n') c = ' ';
    const std::string line = PrintableText(joined);
    const std::lock_guard lock(writing);
    if (ToJournal())
        std::fprintf(stderr, "<%d>%s\n", Priority(level), line.c_str());
    else
        std::fprintf(stderr, "mivra-mqtt: %s%s\n", Word(level), line.c_str());
    std::fflush(stderr);
}
