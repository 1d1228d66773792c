// The serial line to the controller, through POSIX terminal attributes:
// 600 baud, 8 data bits, no parity, 1 stop bit, raw bytes, output gated by
// CTS, DTR dropped and RTS raised.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "link/encodings.h"

// How a read ended.
enum class ReadEnd {
    Filled,   // the buffer is full
    Silence,  // no byte came for the read time-out
    HangUp,   // the device went away
    Error,    // the read failed, or the port is not open
};

struct ReadResult {
    std::size_t count = 0;
    ReadEnd end = ReadEnd::Error;
};

class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { Close(); }

    // Opens and configures the device; false (with the reason kept) when it cannot be opened.
    bool Open(const std::string& device);
    // Pending output is discarded, not drained, so a line without CTS never holds us up.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    const std::string& Device() const { return device_; }
    // Why the last Open failed ("Permission denied"), empty after a success.
    const std::string& Error() const { return error_; }

    void DiscardInput();
    bool Write(std::span<const Byte> bytes);
    // Gathers bytes until the buffer is full or none has come for the time-out,
    // each byte restarting the wait; a hang-up ends the read at once.
    ReadResult Read(std::span<Byte> into, std::chrono::milliseconds idleTimeout);

private:
    int fd_ = -1;
    std::string device_;
    std::string error_;
};

// "COM1".."COM4" name /dev/ttyS0../dev/ttyS3; a name holding '/' is a device
// path used as it stands; anything else is taken as a name under /dev.
std::string DeviceForPortName(std::string_view portName);

// The one open port, named by the BaseComm setting.
extern SerialPort PortHandle;
// Opens the port that BaseComm names; the outcome is kept in PortHandle.
void OpenPort();
void ClosePort();
