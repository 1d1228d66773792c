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

// How one wait on the line ended.
enum class LineEnd {
    Moved,   // bytes went out or came in
    Quiet,   // nothing moved within the wait
    HangUp,  // the device went away
    Error,   // the call failed, or the port is not open
};

struct LineResult {
    std::size_t count = 0;
    LineEnd end = LineEnd::Error;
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
    // Each waits at most `wait` for the line, then moves what it can at once:
    // the caller calls again in short slices, so it can keep the windows painted.
    LineResult WriteSome(std::span<const Byte> bytes, std::chrono::milliseconds wait);
    LineResult ReadSome(std::span<Byte> into, std::chrono::milliseconds wait);

    // The advisory lock on the device that every program using the port holds
    // for one whole exchange, so two programs' frames and replies never mix.
    // It is taken on the device's file, so it holds across processes and
    // across links that name the same device. TryLock never waits.
    bool TryLock();
    void Unlock();
    // Waits at most `wait` for bytes to come in, without reading them: Moved when some wait.
    LineEnd WaitForInput(std::chrono::milliseconds wait);
    // Bytes that came in and wait to be read.
    std::size_t PendingInput() const;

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
