/*
 * Writes lines stamped with the local time of day to stderr or to a file emptied on opening.
 */
#include "sim_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace cp290sim {

SimLog::SimLog(const std::string& path)
    : out_(path.empty() ? stderr : std::fopen(path.c_str(), "w")), owned_(!path.empty()) {
    if (out_ == nullptr) {
        throw std::runtime_error("cannot open log " + path + ": " + std::strerror(errno));
    }
}

SimLog::~SimLog() {
    // stderr belongs to the process, so it stays open.
    if (owned_) std::fclose(out_);
}

void SimLog::line(std::string_view text) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // The explicit length is needed because a string_view may lack a terminating null.
    std::fprintf(out_, "%02d:%02d:%02d.%03ld %.*s\n", local.tm_hour, local.tm_min, local.tm_sec,
                 now.tv_nsec / 1000000, static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

}  // namespace cp290sim
