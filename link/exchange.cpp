#include "link/exchange.h"

#include <algorithm>
#include <cerrno>

#include "link/frames.h"

std::array<Byte, ReplyBufferSize> ReplyBuffer{};
std::size_t ReplyLength = 0;

namespace {

std::chrono::milliseconds readTimeout = DefaultReadTimeout;
LinkReporter reporter = nullptr;

void ExchangeAndReport(std::span<const Byte> frame) {
    Exchange(frame);
    if (ReplyLength == 0 && reporter != nullptr) reporter("No reply from CP290\n");
}

}  // namespace

void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout = timeout; }
std::chrono::milliseconds ReadTimeout() { return readTimeout; }
void SetLinkReporter(LinkReporter r) { reporter = r; }

void PrimeReplyBuffer() {
    std::fill_n(ReplyBuffer.begin(), ReplyBufferSize - 1, Byte{0x20});
    ReplyLength = 0;
}

int Exchange(std::span<const Byte> frame) {
    PrimeReplyBuffer();
    if (!PortHandle.IsOpen()) return EBADF;
    PortHandle.DiscardInput();
    if (!PortHandle.Write(frame)) return EIO;
    const ReadResult read = PortHandle.Read(ReplyBuffer, readTimeout);
    ReplyLength = read.count;
    switch (read.end) {
        case ReadEnd::Filled:
        case ReadEnd::Silence:
            return 0;
        case ReadEnd::HangUp:
            return ENXIO;
        case ReadEnd::Error:
            break;
    }
    return EIO;
}

void SendCommand(const Cp290Request& request, CommandKind kind) {
    const Cp290Request local = request;
    const Frame frame = BuildFrame(local, kind);
    if (frame.length == 0) return;
    const int event = local.eventNumber;
    const bool inTable = event >= 0 && event < TimerEventCount;
    if (kind == KindSetEvent) {
        // The table follows what was programmed, answered or not.
        if (inTable) TimerTable[static_cast<std::size_t>(event)] = BuildTimerFrame(local, kind);
        ExchangeAndReport(frame.View());
    } else if (kind == KindClearEvent) {
        ExchangeAndReport(frame.View());
        // The stored copy keeps its sync bytes, so a later download sends a frame
        // the controller accepts.
        if (inTable) TimerTable[static_cast<std::size_t>(event)] = BuildTimerFrame(local, kind);
    } else {
        ExchangeAndReport(frame.View());
    }
}

void SendCommand(const TimerFrame& frame, CommandKind kind) {
    if (kind != KindSendFrame) return;
    const TimerFrameBytes bytes = ToBytes(frame);
    ExchangeAndReport(bytes);
}
