// A symbolic link with a fixed name pointing at the pty slave, so the program
// under test can be configured with a stable port name.
#pragma once

#include <string>

namespace cp290sim {

class DeviceLink {
  public:
    // Replaces an existing symbolic link at `linkPath`; refuses to replace
    // anything else. Throws std::runtime_error on failure.
    DeviceLink(std::string linkPath, std::string target);
    ~DeviceLink() { remove(); }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Removes the link unless someone has since pointed it elsewhere.
    void remove();

  private:
    std::string linkPath_;
    std::string target_;
    bool present_ = false;
};

}  // namespace cp290sim
