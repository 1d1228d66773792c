// The pseudo-terminal the simulated unit listens on. The program under test
// opens the slave side as if it were a serial port.
#pragma once

#include <string>

namespace cp290sim {

class PtyDevice {
  public:
    // Opens a master (non-blocking) and puts the slave into raw mode.
    // Throws std::system_error on failure.
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    bool isOpen() const { return master_ >= 0; }

    // Bytes sent to the program that it has not read yet.
    int unreadBytes() const;

    // Hangs up the line: the program holding the slave sees the hang-up.
    // Bytes it has not read yet are lost.
    void close();

  private:
    int master_ = -1;
    // Held for the device's whole life so the master does not report a
    // hang-up each time the program closes the port before reopening it.
    int heldSlave_ = -1;
    std::string slavePath_;
};

}  // namespace cp290sim
