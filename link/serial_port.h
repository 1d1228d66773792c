// The serial line to the controller, through POSIX terminal attributes:
// 600 baud, 8 data bits, no parity, 1 stop bit, raw bytes, output gated by
// CTS, DTR dropped and RTS raised.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/encodings.h"

// How one wait on the line ended.
enum class LineEnd {
    Moved,   // bytes went out or came in
    Quiet,   // nothing moved within the wait
    HangUp,  // the device went away
    Error,   // the call failed, or the port is not open
};

// Why a port would not open: the system's error, or a device that opened but
// is no serial line. The text is made where it is shown (PortOpenErrorText).
struct PortOpenError {
    enum class Kind { None, System, NotASerialDevice };
    Kind kind = Kind::None;
    int systemError = 0;  // the errno of the failed open, for Kind::System

    bool Is(int error) const { return kind == Kind::System && systemError == error; }
    friend bool operator==(const PortOpenError&, const PortOpenError&) = default;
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
    // Other programs may have the line open for their own exchanges: the settings
    // are written only when they differ, and then only with the port's lock held.
    // `name` is what the user chose ("COM1"), kept to open the port by again.
    bool Open(const std::string& device, std::string_view name = {});
    // Our own output still pending is discarded, not drained, so a line without
    // CTS never holds us up; nothing is discarded while another program's
    // exchange holds the lock, and input is left for whoever reads it.
    void Close();
    // Closes the port and forgets its name and device, as if never opened.
    void Forget();
    bool IsOpen() const { return fd_ >= 0; }

    const std::string& Device() const { return device_; }
    // The name the port was last opened by, kept after a failed open and after
    // a close; the device itself when it was opened by its path alone.
    const std::string& Name() const { return name_; }
    // Why the last Open failed; Kind::None after a success.
    const PortOpenError& OpenError() const { return openError_; }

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
    // True when the device went away (a pulled adapter, a controller or a
    // network link that closed) since it was opened.
    bool HungUp() const;

    // A program waiting for the lock says so, and a program that has just had
    // the port lets it go first: the lock alone has no order, and a long
    // transfer taking it again at once would keep everyone else out.
    // A waiter calls AnnounceWaiting(true) again and again while it waits: each
    // call renews the announcement when it is due. One not renewed within
    // WaitingFreshness (a program stopped with Ctrl+Z, or hung) loses its place,
    // and nobody gives way to it any more.
    void AnnounceWaiting(bool waiting);
    // Whether another process announced, within WaitingFreshness, that it waits.
    bool OthersWaiting() const;

    // Every program that listens for the controller's reports tells the
    // programs that have the port open, and only them, where it listens: a
    // number (below 2^40) kept in a lock on the device while the port stays
    // open, or until withdrawn. Any number of programs may listen at once.
    bool PublishRelayToken(std::uint64_t token);
    void WithdrawRelayToken(std::uint64_t token);
    // Whether another process has published `token` on the device now.
    bool RelayTokenHeld(std::uint64_t token) const;
    struct RelayListenerLock {
        std::uint64_t token = 0;
        int pid = 0;  // the process that holds it, which must be the one that listens
    };
    // The numbers other processes published, at most RelayListenerLimit of them;
    // this process's own are not among them.
    std::vector<RelayListenerLock> RelayListeners() const;

    // Which device is open, however it was named: its device number; nothing
    // when the port is not open.
    std::optional<std::uint64_t> DeviceNumber() const;
    // Counts the successful opens, so that what was kept on the device (a
    // published number) is put there again after the port was opened anew.
    std::uint64_t OpenCount() const { return opens_; }
    // The controller holds CTS while it is powered and connected: false when
    // the line says it is not; nothing when the device has no modem lines (a
    // pseudo-terminal, a network link) or the port is not open.
    std::optional<bool> ClearToSend() const;

  private:
    void Configure();

    int fd_ = -1;
    std::uint64_t opens_ = 0;
    long long waitingAt_ = 0;  // the offset of our waiting announcement, 0 for none
    std::string device_;
    std::string name_;
    PortOpenError openError_;
};

// "COM1".."COM4" name /dev/ttyS0../dev/ttyS3; a name holding '/' is a device
// path used as it stands; anything else is taken as a name under /dev.
std::string DeviceForPortName(std::string_view portName);

// The most listeners a relayed report reaches; a lock a program that is not
// listening leaves in their range uses up a place.
inline constexpr int RelayListenerLimit = 64;

// How long an announcement that a program waits for the port holds unrenewed.
inline constexpr std::chrono::milliseconds WaitingFreshness{250};
