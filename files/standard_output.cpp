#include "files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int CheckStandardOutput(std::string_view program, int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    // A write that failed earlier, while the buffer filled, left its mark.
    if (flushed && std::ferror(stdout) == 0) return status;
    const std::string reason = error != 0 ? std::strerror(error) : "write error";
    std::fprintf(stderr, "%.*s: cannot write standard output: %s\n",
                 static_cast<int>(program.size()), program.data(), reason.c_str());
    return status != 0 ? status : 1;
}
