#include "link/reply_shape.h"

#include <algorithm>

#include "link/encodings.h"
#include "link/events_reply.h"

namespace {

constexpr std::size_t SyncBytes = 6;
constexpr Byte Sync = 0xFF;

// The whole sync run at `at`.
bool SyncAt(std::span<const Byte> reply, std::size_t at) {
    return reply.size() >= at + SyncBytes && StartsLikeAReply(reply.subspan(at));
}

// Six 0xFF and a status byte that is not one more of them.
bool HeaderAt(std::span<const Byte> reply, std::size_t at) {
    return SyncAt(reply, at) && reply.size() > at + SyncBytes && reply[at + SyncBytes] != Sync;
}

// The report a direct command's own transmission brings: its house and function
// and its unit bytes, as the frame (bytes 17 to 20) carried them.
bool IsOwnReport(std::span<const Byte> frame, std::span<const Byte> report) {
    if (frame.size() < 21 || !IsUnitReport(report)) return false;
    const auto houseFunction = static_cast<Byte>((frame[18] & 0xF0) | (frame[17] & 0x0F));
    return report[7] == houseFunction && report[8] == frame[19] && report[9] == frame[20];
}

// The clock's four bytes hold no 0xFF, and the byte after them is their sum or
// at least not 0xFF: a 0xFF there starts a report that cut into the reply, which
// is taken out once it is whole, and the reply's own bytes follow it.
bool ClockBytesWhole(std::span<const Byte> reply) {
    const std::span<const Byte> time = reply.subspan(7, 4);
    if (std::find(time.begin(), time.end(), Sync) != time.end()) return false;
    return reply[11] != Sync || reply[11] == Checksum(time);
}

// Whether the unit report at `at` is the reply asked for rather than one sent of its own.
bool IsAnswerAt(CommandKind kind, std::span<const Byte> frame, std::span<const Byte> reply,
                std::size_t at) {
    const std::span<const Byte> report = reply.subspan(at, UnitReportLength);
    switch (kind) {
        case KindDirect:
            return at == AcknowledgementLength && IsOwnReport(frame, report);
        case KindQueryClock:
            return at == 0 && ClockReplyInRange(report);
        case KindQueryEvents:
            // Only one that comes before the reply's own sync run is told apart.
            return at != 0 || !HeaderAt(reply, UnitReportLength);
        default:
            return false;  // an acknowledgement is never a report
    }
}

}  // namespace

bool StartsLikeAReply(std::span<const Byte> reply) {
    const std::span<const Byte> sync = reply.first(std::min(reply.size(), SyncBytes));
    return std::all_of(sync.begin(), sync.end(), [](Byte b) { return b == Sync; });
}

bool IsUnitReport(std::span<const Byte> bytes) {
    if (bytes.size() < UnitReportLength || !HeaderAt(bytes, 0)) return false;
    const std::span<const Byte> payload = bytes.subspan(SyncBytes + 1, 4);
    // A house and function byte of 0xFF is the next sync run, not a report.
    return payload[0] != Sync && Checksum(payload) == bytes[UnitReportLength - 1];
}

bool ClockReplyInRange(std::span<const Byte> reply) {
    return reply.size() > 8 && reply[7] <= 59 && reply[8] <= 23;
}

std::size_t DropStrayReports(CommandKind kind, std::span<const Byte> frame, std::span<Byte> reply,
                             std::size_t length,
                             const std::function<void(std::span<const Byte>)>& stray) {
    std::size_t at = 0;
    while (at + UnitReportLength <= length) {
        const std::span<const Byte> held(reply.data(), length);
        if (!IsUnitReport(held.subspan(at, UnitReportLength)) ||
            IsAnswerAt(kind, frame, held, at)) {
            ++at;
            continue;
        }
        if (stray) stray(held.subspan(at, UnitReportLength));
        const auto begin = reply.begin() + static_cast<std::ptrdiff_t>(at);
        std::copy(begin + UnitReportLength, reply.begin() + static_cast<std::ptrdiff_t>(length),
                  begin);
        length -= UnitReportLength;
    }
    return length;
}

bool ReplyIsWhole(CommandKind kind, std::span<const Byte> frame, std::span<const Byte> reply) {
    if (!HeaderAt(reply, 0)) return false;
    switch (kind) {
        case KindSetBaseHouse:
        case KindSetClock:
        case KindSetEvent:
        case KindClearEvent:
        case KindSendFrame:
            return reply.size() == AcknowledgementLength;
        case KindDirect:
            // The acknowledgement, then the unit's own report once the powerline
            // transmission is done: waiting for it keeps the report out of the
            // next command's reply.
            return reply.size() >= AcknowledgementLength + UnitReportLength &&
                   IsOwnReport(frame, reply.subspan(AcknowledgementLength, UnitReportLength));
        case KindQueryClock:
            return reply.size() >= ClockReplyLength && ClockBytesWhole(reply);
        case KindQueryEvents:
            return EventsReplyWhole(reply);
    }
    return false;
}

bool AnswersWithAcknowledgement(CommandKind kind) {
    switch (kind) {
        case KindSetBaseHouse:
        case KindSetClock:
        case KindSetEvent:
        case KindClearEvent:
        case KindSendFrame:
            return true;
        case KindDirect:
        case KindQueryClock:
        case KindQueryEvents:
            break;
    }
    return false;
}

std::size_t LongestWholeReply(CommandKind kind) {
    switch (kind) {
        case KindDirect:
            return AcknowledgementLength + UnitReportLength;
        case KindQueryClock:
            return ClockReplyLength;
        case KindQueryEvents:
            return LongestEventsReply;
        case KindSetBaseHouse:
        case KindSetClock:
        case KindSetEvent:
        case KindClearEvent:
        case KindSendFrame:
            break;
    }
    return AcknowledgementLength;
}
