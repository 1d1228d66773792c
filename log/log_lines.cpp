#include "log/log_lines.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Writes all of text; false with errno set when the file takes no more.
bool WriteAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to length bytes from offset; fewer when the file ends or fails.
std::string ReadAt(int fd, std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Notes where the rows of a text appended at the end start.
void IndexText(LogLines& log, std::string_view text) {
    std::uint64_t offset = log.size;
    for (const char c : text) {
        if (c == '\n') {
            log.rowStarts.push_back(offset + 1);
            log.unfinishedLength = 0;
        } else {
            // A full row is complete only once its line goes on, so that a
            // newline right after it does not make an empty row.
            if (log.unfinishedLength == LogRowRoom) {
                log.rowStarts.push_back(offset);
                log.unfinishedLength = 0;
            }
            ++log.unfinishedLength;
        }
        ++offset;
    }
    log.size = offset;
}

void ForgetText(LogLines& log) {
    log.memory.clear();
    log.size = 0;
    log.rowStarts.assign(1, 0);
    log.unfinishedLength = 0;
}

// From now on the text lives in memory: the line that says why, what the file
// took so far, then the text that it refused.
void MoveToMemory(LogLines& log, std::string why, std::string_view refused) {
    log.failure = std::move(why);
    std::string text = "Log not saved to " + log.fileName + ": " + log.failure + "\n";
    if (log.fd >= 0) {
        text += ReadAt(log.fd, 0, log.size);
        ::close(log.fd);
        log.fd = -1;
    }
    text += refused;
    ForgetText(log);
    IndexText(log, text);
    log.memory = std::move(text);
}

// Opens the log for this program alone, or says why it cannot be its log. A
// link at the log's name is not followed (it could name any file of the
// user's, which the emptying below would destroy), and the file is emptied
// only once this program holds its lock, so another copy running in the same
// folder keeps its log whole.
std::string OpenOwnLog(LogLines& log) {
    log.fd =
        ::open(log.fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (log.fd < 0) return errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    ::fcntl(log.fd, F_SETFL, ::fcntl(log.fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    std::string why;
    if (::fstat(log.fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        // A pipe would take the log and stop the program once it is full.
        why = "it is not a file";
    } else if (!S_ISREG(info.st_mode)) {
        return {};  // a device such as /dev/null is written as it is, shared with anyone
    } else if (::flock(log.fd, LOCK_EX | LOCK_NB) != 0) {
        why = errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno);
    } else if (::ftruncate(log.fd, 0) != 0) {
        why = std::strerror(errno);
    }
    if (!why.empty()) {
        ::close(log.fd);
        log.fd = -1;
    }
    return why;
}

}  // namespace

void OpenLogLines(LogLines& log, std::string_view fileName) {
    CloseLogLines(log);
    log.fileName = std::string(fileName);
    log.failure.clear();
    ForgetText(log);
    if (std::string why = OpenOwnLog(log); !why.empty()) MoveToMemory(log, std::move(why), {});
}

LogLines::~LogLines() {
    CloseLogLines(*this);
}

void CloseLogLines(LogLines& log) {
    if (log.fd >= 0) ::close(log.fd);
    log.fd = -1;
}

bool AddLogText(LogLines& log, std::string_view text) {
    if (log.fd >= 0) {
        if (!WriteAll(log.fd, text)) {
            MoveToMemory(log, std::strerror(errno), text);
            return true;
        }
    } else {
        log.memory += text;
    }
    IndexText(log, text);
    return false;
}

std::size_t LogRowCount(const LogLines& log) {
    return log.rowStarts.size() - 1;
}

std::vector<std::string> ReadLogRows(const LogLines& log, std::size_t first, std::size_t count) {
    std::vector<std::string> rows;
    const std::size_t complete = LogRowCount(log);
    if (first >= complete) return rows;
    const std::size_t last = first + std::min(count, complete - first);
    const std::uint64_t begin = log.rowStarts[first];
    const std::uint64_t length = log.rowStarts[last] - begin;
    const std::string bytes =
        log.fd >= 0 ? ReadAt(log.fd, begin, length) : log.memory.substr(begin, length);
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t start = std::min<std::size_t>(log.rowStarts[i] - begin, bytes.size());
        const std::size_t end = std::min<std::size_t>(log.rowStarts[i + 1] - begin, bytes.size());
        std::string row = bytes.substr(start, end - start);
        if (!row.empty() && row.back() == '\n') row.pop_back();
        rows.push_back(std::move(row));
    }
    return rows;
}
