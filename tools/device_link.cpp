/*
 * Puts a symbolic link at a fixed path and takes it away again. The constructor builds the link
 * under a temporary name and renames it into place; remove(), also run by the destructor, acts
 * once and only while the link still holds its target.
 */
#include "device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cp290sim {
namespace {

std::string readLink(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

DeviceLink::DeviceLink(std::string linkPath, std::string target)
    : linkPath_(std::move(linkPath)), target_(std::move(target)) {
    struct stat info {};
    // lstat() looks at the link itself, so a dangling link counts as replaceable.
    if (::lstat(linkPath_.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        throw std::runtime_error(linkPath_ + " exists and is not a symbolic link");
    }
    // Create under a temporary name and rename, so the link is replaced in one step.
    const std::string temporary = linkPath_ + ".tmp" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target_.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), linkPath_.c_str()) != 0) {
        // Saved first, since unlink() may change errno.
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot create link " + linkPath_ + ": " + reason);
    }
    present_ = true;
}

void DeviceLink::remove() {
    if (!present_) return;
    present_ = false;
    if (readLink(linkPath_) == target_) ::unlink(linkPath_.c_str());
}

}  // namespace cp290sim
