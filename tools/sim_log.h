// Time-stamped, line-at-a-time log of what the simulated unit received and
// did, flushed after every line so a test can read it while the unit runs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "hex_bytes.h"

namespace cp290sim {

class SimLog {
  public:
    // An empty path logs to stderr. Throws std::runtime_error if the file cannot be opened.
    explicit SimLog(const std::string& path);
    ~SimLog();
    SimLog(const SimLog&) = delete;
    SimLog& operator=(const SimLog&) = delete;

    void line(std::string_view text);

  private:
    std::FILE* out_;
    bool owned_;
};

}  // namespace cp290sim
