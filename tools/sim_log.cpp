#include "sim_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace cp290sim {

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

SimLog::SimLog(const std::string& path)
    : out_(path.empty() ? stderr : std::fopen(path.c_str(), "w")), owned_(!path.empty()) {
    if (out_ == nullptr) {
        throw std::runtime_error("cannot open log " + path + ": " + std::strerror(errno));
    }
}

SimLog::~SimLog() {
    if (owned_) std::fclose(out_);
}

void SimLog::line(std::string_view text) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    std::fprintf(out_, "%02d:%02d:%02d.%03ld %.*s\n", local.tm_hour, local.tm_min, local.tm_sec,
                 now.tv_nsec / 1000000, static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

}  // namespace cp290sim
