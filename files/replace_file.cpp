#include "files/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr int MostLinksFollowed = 40;  // as the kernel allows
// The file beside is named after the file, cut so that a long name still leaves room.
constexpr std::size_t NameKeptInTemporary = 100;
// A file written in place has its old bytes kept in memory until the new ones
// are on the disk; past this size it is no file of ours, and is left alone.
constexpr off_t MostBytesKeptInPlace = off_t{16} << 20;

std::string Failure(const std::string& what, const std::string& path, int error) {
    std::string text = what + " " + path;
    if (error != 0) text += std::string(": ") + std::strerror(error);
    return text;
}

// The folder a name lies in, as the kernel would look it up.
std::string FolderOf(const std::string& path) {
    const fs::path name(path);
    return name.has_parent_path() ? name.parent_path().string() : std::string(".");
}

// In a folder where anyone may make names but only their owners remove them
// (sticky and world-writable, such as /tmp), a link is followed only when it is
// the user's own or the folder owner's: another user could have planted it to
// turn a save into a write over one of the user's files. This is the rule the
// kernel keeps when fs.protected_symlinks is on.
bool LinkMayBeFollowed(const std::string& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == ::geteuid()) return true;
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const mode_t shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & shared) != shared) return true;
    return linkInfo.st_uid == folder.st_uid;
}

struct FollowedName {
    std::string path;     // the file a chain of links ends at (or would, when
                          // its last link names a file not made yet)
    std::string refused;  // why a link on the way is not followed, or empty
};

FollowedName FollowLinks(std::string path) {
    for (int hops = 0; hops < MostLinksFollowed; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {path, {}};
        if (!LinkMayBeFollowed(path, info))
            return {path, "cannot write " + path +
                              ": it is a link another user made in a shared folder, "
                              "which is not followed"};
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return {path, {}};
        path = target.is_absolute() ? target.string()
                                    : (fs::path(path).parent_path() / target).string();
    }
    return {path, {}};  // a loop: opening it will say so
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The writer's stream: memory that behaves as a file does. A write lands at the
// stream's position and a seek moves it, and the contents run to the furthest
// byte ever written, so a writer that leaves its stream rewound (as the timer
// file's does) has written all it wrote, exactly as into a file.
class MemoryFile {
  public:
    // Runs the writer on a stream over memory; the bytes it wrote, or the error
    // number of what failed.
    static int Render(const ContentsWriter& write, std::string& bytes) {
        MemoryFile file;
        const cookie_io_functions_t functions{nullptr, &MemoryFile::Write, &MemoryFile::Seek,
                                              nullptr};
        std::FILE* out = ::fopencookie(&file, "wb", functions);
        if (out == nullptr) return errno != 0 ? errno : ENOMEM;
        errno = 0;
        int error = 0;
        if (!write(out) || std::fflush(out) != 0) error = errno != 0 ? errno : EIO;
        if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        if (error == 0) bytes = std::move(file.bytes_);
        return error;
    }

  private:
    static ssize_t Write(void* cookie, const char* data, std::size_t size) {
        auto* file = static_cast<MemoryFile*>(cookie);
        try {
            const std::size_t at = file->position_;
            if (file->bytes_.size() < at + size) file->bytes_.resize(at + size, '\0');
            file->bytes_.replace(at, size, data, size);
            file->position_ = at + size;
            return static_cast<ssize_t>(size);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return 0;
        } catch (const std::length_error&) {
            errno = EFBIG;
            return 0;
        }
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto* file = static_cast<MemoryFile*>(cookie);
        off64_t base = 0;
        if (whence == SEEK_CUR) base = static_cast<off64_t>(file->position_);
        if (whence == SEEK_END) base = static_cast<off64_t>(file->bytes_.size());
        if (*offset < -base) {
            errno = EINVAL;
            return -1;
        }
        file->position_ = static_cast<std::size_t>(base + *offset);
        *offset = base + *offset;
        return 0;
    }

    std::string bytes_;
    std::size_t position_ = 0;
};

// Writes all of `bytes` at `at`; 0 or the error number.
int WriteAllAt(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return 0;
}

// Writes all of `bytes` at the descriptor's position (a device or a pipe has
// no other); 0 or the error number.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The whole of an open file, or the error number.
int ReadWhole(int fd, std::string& bytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (info.st_size > MostBytesKeptInPlace) return EFBIG;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // cut short meanwhile
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

// Puts exactly `bytes` into the file from its start and cuts it there; 0 or
// the error number.
int ReplaceContentsAt(int fd, std::string_view bytes) {
    if (const int error = WriteAllAt(fd, bytes, 0); error != 0) return error;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
    return ::fsync(fd) != 0 ? errno : 0;
}

// A folder the user may not write into, holding a file the user may: the file
// itself is rewritten. Its old bytes are read first, so that a write that
// fails part way (a full disk) puts them back rather than leave half of each.
std::string WriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return Failure("cannot write", path, errno);
    std::string old;
    if (const int error = ReadWhole(fd, old); error != 0) {
        ::close(fd);
        return Failure("cannot keep the old contents of", path, error) + "; nothing written";
    }
    const int error = ReplaceContentsAt(fd, bytes);
    std::string failure;
    if (error != 0) {
        failure = Failure("cannot write", path, error);
        if (const int undo = ReplaceContentsAt(fd, old); undo != 0)
            failure +=
                std::string("; its old contents could not be put back: ") + std::strerror(undo);
    }
    if (::close(fd) != 0 && failure.empty()) failure = Failure("cannot write", path, errno);
    return failure;
}

// A device or a pipe: written as it comes, neither cut nor synced.
std::string WriteToDevice(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Failure("cannot write", path, errno);
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : Failure("cannot write", path, error);
}

// The new file beside: every byte written and on the disk; fd is closed in
// every case. 0 or the error number.
int WriteNewFileAndClose(int fd, std::string_view bytes) {
    int error = WriteAllAt(fd, bytes, 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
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

std::string ReplaceWithBytes(const std::string& path, std::string_view bytes) {
    const FollowedName followed = FollowLinks(path);
    if (!followed.refused.empty()) return followed.refused;
    const std::string& target = followed.path;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Failure("cannot write", target, EISDIR);
    // A device or a pipe is no file that a rename could replace.
    if (exists && !S_ISREG(old.st_mode)) return WriteToDevice(target, bytes);
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Failure("cannot write", target, errno);

    const std::string folder = FolderOf(target);
    std::string temporary =
        (fs::path(folder) /
         ("." + fs::path(target).filename().string().substr(0, NameKeptInTemporary) + ".XXXXXX"))
            .string();
    // Made new and exclusive under a name no one can guess: a link or a file
    // that another user put beside the file in advance is never written.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A folder the user may not write into, holding a file the user may.
        if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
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
        error = WriteNewFileAndClose(fd, bytes);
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

}  // namespace

std::string ReplaceFileWhole(const std::string& path, const ContentsWriter& write) {
    const StopSignalsWait stopSignalsWait;
    // The whole contents are made first: a writer that fails leaves the file
    // untouched whichever way it would be written.
    std::string bytes;
    if (const int error = MemoryFile::Render(write, bytes); error != 0)
        return Failure("cannot write", path, error);
    return ReplaceWithBytes(path, bytes);
}

std::string ReplaceFileWhole(const std::string& path, std::string_view contents) {
    const StopSignalsWait stopSignalsWait;
    return ReplaceWithBytes(path, contents);
}
