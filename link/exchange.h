// One conversation with the controller: a frame out, the reply in.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

#include "link/cp290_request.h"
#include "link/serial_port.h"
#include "schedule/timer_table.h"

inline constexpr std::size_t ReplyBufferSize = 4096;

// The reply of the last exchange, read at fixed offsets by its caller. Before
// each exchange its first 4095 bytes are set to spaces.
extern std::array<Byte, ReplyBufferSize> ReplyBuffer;
// How many bytes the last reply brought, so a missing or short reply is never
// decoded as data.
extern std::size_t ReplyLength;

// How long the line must stay silent to end a reply. The program always uses one
// second; tests and tools may shorten it.
inline constexpr std::chrono::milliseconds DefaultReadTimeout{1000};
void SetReadTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds ReadTimeout();

// Called with "No reply from CP290\n" when an exchange brought no byte at all;
// the program sends it to its activity log.
using LinkReporter = void (*)(std::string_view text);
void SetLinkReporter(LinkReporter reporter);

// Fills ReplyBuffer with spaces, discards input that came unasked (the
// controller reports every switching on its own), writes the frame and reads
// the reply. Returns 0 when the reply ended normally, else an error number.
int Exchange(std::span<const Byte> frame);

// Builds the frame of the kind, stores the timer-event kinds in the TimerTable
// and exchanges it. A kind not known sends nothing.
void SendCommand(const Cp290Request& request, CommandKind kind);
// KindSendFrame: sends a stored timer frame byte for byte.
void SendCommand(const TimerFrame& frame, CommandKind kind);

// Fills the whole ReplyBuffer with spaces, as start-up does once.
void PrimeReplyBuffer();
