// One conversation with the controller: a frame out, the reply in.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <span>

#include "link/controller_link.h"
#include "link/cp290_request.h"
#include "link/timer_table.h"

// The reply of an exchange is the link's (controller_link.h): its reply buffer,
// as long as its reply length says, which the reply decoding reads by the
// offsets named in frame_layout.h.

// How long the line must stay silent to end a reply that is not whole
// (DefaultReadTimeout unless set).
void SetReadTimeout(ControllerLink& link, std::chrono::milliseconds timeout);

// However long bytes keep coming, no read outlasts twice the line time of the
// frame and of the longest whole reply of its kind, plus this: a controller
// that sends well below 600 baud is still read to the end of its reply.
inline constexpr std::chrono::milliseconds ReplyBoundMargin{3000};
// A direct command's own unit report follows its acknowledgement once the
// powerline transmission is done: up to this long for a whole house or a dim.
inline constexpr std::chrono::milliseconds DirectReportWait{10000};
// The line carries 60 bytes a second: 600 baud, 10 bits a byte.
std::chrono::milliseconds LineTime(std::size_t bytes);
// The longest one exchange of the kind with a frame of `frameBytes` may take
// (for a direct command, with the wait for its unit's report).
std::chrono::milliseconds ReplyBound(std::size_t frameBytes, CommandKind kind);

// Reports the controller sent of its own that came inside a reply are taken
// out of it and handed to every program listening for reports
// (report_relay.h). The unit's report that answers a direct command goes to
// the listeners of other programs as well.

// SendCommand reports, through the link reporter, "No reply from CP290\n" when
// an exchange brought no byte at all and "Port busy\n" when another program
// kept the port past PortBusyWait, both as failures, and the "Cannot open ..."
// line as the port not opened.

// How the read of a reply ended.
enum class ReplyEnd {
    Whole,    // the reply of the kind's shape arrived whole
    Silence,  // no byte came for the read time-out
    Bound,    // bytes kept coming until the bound, or the buffer filled
    HangUp,   // the device went away
    Error,    // writing or reading failed
    NoPort,   // no port was open
    Busy,     // another program kept the port for its own exchange; nothing was sent
};

// Frames sent one right after another (a download, the changes of a
// schedule): while the acknowledgement of one settles, the sync bytes of the
// next already go out, so the line never stands idle between them. Only the
// quiet after its seventh byte tells an acknowledgement from the start of a
// report the controller sends of its own, and the sync run takes longer than
// that quiet; the next frame's command byte goes only once the
// acknowledgement is sure. A longer run of sync bytes is still a run of sync
// bytes to the controller, so sync bytes sent for a frame that then does not
// follow cost nothing. Between two frames of a run the port's lock stays held,
// unless another program said it waits for the port.
struct ExchangeResult;
class FrameRun {
  public:
    FrameRun() = default;
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;
    // Lets go of the lock a run still holds for a frame that did not follow.
    ~FrameRun();

    // Set by the caller before each exchange: whether another frame follows it.
    bool nextFollows = false;

  private:
    friend ExchangeResult Exchange(ControllerLink&, std::span<const Byte>, CommandKind, FrameRun*);
    // The next frame's sync bytes already written, with the port's lock kept for it.
    std::size_t syncAhead_ = 0;
    SerialPort* heldPort_ = nullptr;
};

struct ExchangeResult {
    std::span<const Byte> reply;  // the bytes that came: the start of the link's reply buffer
    ReplyEnd end = ReplyEnd::NoPort;
};

// Fills the link's reply buffer with spaces, takes the port's lock for the whole exchange
// (port_turn.h) and with it leaves or discards input that came unasked (the
// controller reports every switching on its own), writes the frame and reads
// the reply until it is whole for the kind, the line falls silent or the bound
// passes. Reports of its own that come meanwhile are taken out of the reply.
// A port that hung up or failed is closed, for the next command to open again.
// The later exchanges of one command (a download) wait longer for their turn,
// as they let other programs in between.
ExchangeResult Exchange(ControllerLink& link, std::span<const Byte> frame, CommandKind kind,
                        FrameRun* run = nullptr);

// Builds the frame of the kind, stores the timer-event kinds in `table` when
// one is given (the window program's TimerTable follows what was programmed)
// and exchanges it, first opening the port again by the name it was last
// opened by if it is not open or has hung up since (a controller unplugged and
// back, a network link started again). A kind not known sends nothing.
ExchangeResult SendCommand(ControllerLink& link, const Cp290Request& request, CommandKind kind,
                           TimerTableImage* table = nullptr, FrameRun* run = nullptr);
// KindSendFrame: sends a stored timer frame byte for byte.
ExchangeResult SendCommand(ControllerLink& link, const TimerFrame& frame, CommandKind kind,
                           FrameRun* run = nullptr);

// Fills the whole reply buffer with spaces, as start-up does once.
void PrimeReplyBuffer(ControllerLink& link);
