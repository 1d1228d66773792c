#include "files/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int MostLinksFollowed = 40;  // as the kernel allows
// The file beside is named after the file, cut so that a long name still leaves room.
constexpr std::size_t NameKeptInTemporary = 100;

std::string Failure(const std::string& what, const std::string& path, int error) {
    std::string text = what + " " + path;
    if (error != 0) text += std::string(": ") + std::strerror(error);
    return text;
}

// The file a chain of symbolic links ends at (or would end at, when its last
// link names a file not made yet).
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < MostLinksFollowed; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target.string()
                                    : (fs::path(path).parent_path() / target).string();
    }
    return path;  // a loop: opening it will say so
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

enum class Target {
    NewFile,      // the file beside, renamed over the old one afterwards
    OldFileHere,  // the old file itself, written in place
    Device,       // neither cut nor synced
};

// Runs the writer on a stream over fd and flushes everything to the disk; the
// stream and fd are closed in every case. Returns 0 or the error number.
int WriteAndClose(int fd, const ContentsWriter& write, Target target) {
    std::FILE* out = ::fdopen(fd, "wb");
    if (out == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    errno = 0;
    int error = 0;
    if (!write(out) || std::fflush(out) != 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && target == Target::OldFileHere) {
        // In place, shorter contents must not keep the old ones' tail.
        const off_t length = ::ftello(out);
        if (length < 0 || ::ftruncate(fd, length) != 0) error = errno;
    }
    if (error == 0 && target != Target::Device && ::fsync(fd) != 0) error = errno;
    if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

std::string WriteInPlace(const std::string& path, const ContentsWriter& write, Target target) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Failure("cannot write", path, errno);
    const int error = WriteAndClose(fd, write, target);
    return error == 0 ? std::string() : Failure("cannot write", path, error);
}

// The rename is made lasting too; a folder that cannot be synced loses nothing now.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// While one lives, a signal that would stop the program waits: a Ctrl-C or a
// kill in the middle of a save then ends it only once the file beside has been
// renamed or removed, so no half-written file is left next to the real one.
class StopSignalsWait {
  public:
    StopSignalsWait() {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop, signal);
        ::pthread_sigmask(SIG_BLOCK, &stop, &before_);
    }
    ~StopSignalsWait() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    StopSignalsWait(const StopSignalsWait&) = delete;
    StopSignalsWait& operator=(const StopSignalsWait&) = delete;

  private:
    sigset_t before_{};
};

}  // namespace

std::string ReplaceFileWhole(const std::string& path, const ContentsWriter& write) {
    const std::string target = FollowLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Failure("cannot write", target, EISDIR);
    // A device or a pipe is no file that a rename could replace.
    if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(target, write, Target::Device);
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Failure("cannot write", target, errno);

    const fs::path targetPath(target);
    const std::string folder =
        targetPath.has_parent_path() ? targetPath.parent_path().string() : std::string(".");
    std::string temporary =
        (fs::path(folder) /
         ("." + targetPath.filename().string().substr(0, NameKeptInTemporary) + ".XXXXXX"))
            .string();
    const StopSignalsWait stopSignalsWait;
    // Made new and exclusive under a name no one can guess: a link or a file
    // that another user put beside the file in advance is never written.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A folder the user may not write into, holding a file the user may.
        if (exists && (error == EACCES || error == EPERM))
            return WriteInPlace(target, write, Target::OldFileHere);
        return Failure("cannot create a file beside", target, error);
    }
    int error = 0;
    if (::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode()) != 0) error = errno;
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only root may give the file back to another user; others keep their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
    }
    if (error == 0) {
        error = WriteAndClose(fd, write, Target::NewFile);
    } else {
        ::close(fd);
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Failure("cannot write", target, error);
    }
    SyncFolder(folder);
    return {};
}

std::string ReplaceFileWhole(const std::string& path, std::string_view contents) {
    return ReplaceFileWhole(path, [contents](std::FILE* out) {
        // Empty contents may have no data at all, which fwrite must not be given.
        if (contents.empty()) return true;
        return std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
    });
}
