#include "files/folder_turn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Waits for the lock on fd; 0 or the error number.
int LockWaiting(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder the user may pass through but not list holds the lock on the file
// itself. A writer replaces the file by another under the same name, so the
// lock counts only when the name still leads to the file locked.
int LockTheFileItself(const std::string& file, int& fd) {
    for (;;) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return errno;
        if (const int error = LockWaiting(fd); error != 0) return error;
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::stat(file.c_str(), &named) == 0 &&
            SameFile(locked, named))
            return 0;
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

FolderTurn::FolderTurn(const std::string& fileInFolder) {
    const std::filesystem::path name(fileInFolder);
    const std::string folder = name.has_parent_path() ? name.parent_path().string() : ".";
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        const int folderError = errno;
        if (folderError == EACCES && LockTheFileItself(fileInFolder, fd_) == 0) return;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        error_ = "cannot lock the folder " + folder + ": " + std::strerror(folderError);
        return;
    }
    if (const int error = LockWaiting(fd_); error != 0) {
        ::close(fd_);
        fd_ = -1;
        error_ = "cannot lock the folder " + folder + ": " + std::strerror(error);
    }
}

FolderTurn::~FolderTurn() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}
