/*
 * Opens the file, makes sure through the open descriptor that it is a regular one, and takes its
 * first line as the password. Each failure returns early with only the error set; a file others
 * may read still gives its password, with a warning.
 */
#include "mqtt/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/text_lines.h"

PasswordFile ReadPasswordFile(const std::string& path) {
    PasswordFile read;
    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return read;
    }
    struct stat status {};
    // Asked of the descriptor and not the path, so the file checked is the one read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        read.error = "the password file " + path + " is not a regular file";
        return read;
    }
    std::FILE* in = ::fdopen(fd, "r");
    if (in == nullptr) {
        // The text is made before the close, which could change errno. From a successful fdopen
        // on, fclose closes the descriptor.
        read.error = "cannot read the password file " + path + ": " + std::strerror(errno);
        ::close(fd);
        return read;
    }
    TextLines lines(in);
    std::string first;
    const bool any = lines.Next(first);
    std::fclose(in);
    if (!lines.Error().empty()) {
        read.error = "the password file " + path + ": " + lines.Error();
        return read;
    }
    // A file with CRLF line ends would otherwise leave a '\r' in the password.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (!any || first.empty()) {
        read.error = "the password file " + path + " is empty: the password is its first line";
        return read;
    }
    read.password = first;
    if ((status.st_mode & S_IROTH) != 0)
        read.warning = "the password file " + path +
                       " can be read by every user of this machine (chmod o-r " + path + ")";
    return read;
}
