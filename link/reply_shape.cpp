#include "link/reply_shape.h"

#include <algorithm>
#include <optional>

#include "link/encodings.h"
#include "link/events_reply.h"

namespace {

constexpr std::size_t SyncBytes = ReplySyncLength;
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
// and its unit bytes, as the frame carried them.
bool IsOwnReport(std::span<const Byte> frame, std::span<const Byte> report) {
    if (frame.size() <= DirectUnitsLowAt || !IsUnitReport(report)) return false;
    const auto houseFunction =
        static_cast<Byte>((frame[DirectHouseAt] & 0xF0) | (frame[DirectLevelFunctionAt] & 0x0F));
    return report[ReportHouseFunctionAt] == houseFunction &&
           report[ReportUnitsHighAt] == frame[DirectUnitsHighAt] &&
           report[ReportUnitsLowAt] == frame[DirectUnitsLowAt];
}

// The clock's four bytes hold no 0xFF, and the byte after them is their sum or
// at least not 0xFF: a 0xFF there starts a report that cut into the reply, which
// is taken out once it is whole, and the reply's own bytes follow it.
bool ClockBytesWhole(std::span<const Byte> reply) {
    const std::span<const Byte> time =
        reply.subspan(ClockReplyMinuteAt, ClockReplyChecksumAt - ClockReplyMinuteAt);
    if (std::find(time.begin(), time.end(), Sync) != time.end()) return false;
    return reply[ClockReplyChecksumAt] != Sync || reply[ClockReplyChecksumAt] == Checksum(time);
}

// Where to look again once a report at `at` was taken out: one it had cut into
// may start up to a report's length before it and is whole only now.
std::size_t RescanFrom(std::size_t at) {
    return at >= UnitReportLength - 1 ? at - (UnitReportLength - 1) : 0;
}

// Where the first unit report shaped block that reads as a time of day starts.
std::optional<std::size_t> FirstClockInRange(std::span<const Byte> reply) {
    for (std::size_t at = 0; at + UnitReportLength <= reply.size(); ++at) {
        const std::span<const Byte> block = reply.subspan(at, UnitReportLength);
        if (IsUnitReport(block) && ClockReplyInRange(block)) return at;
    }
    return std::nullopt;
}

// Whether the unit report at `at` is the reply asked for rather than one sent of its own.
bool IsAnswerAt(CommandKind kind, std::span<const Byte> frame, std::span<const Byte> reply,
                std::size_t at) {
    const std::span<const Byte> report = reply.subspan(at, UnitReportLength);
    switch (kind) {
        case KindDirect:
            return at == AcknowledgementLength && IsOwnReport(frame, report);
        case KindQueryClock: {
            // The controller answers once: the first block that reads as a time
            // of day is its clock and every other block a report. Until one
            // does, the block at the start is held as the clock: out of range,
            // it is a bad reply, never passed on as a unit's report.
            return at == FirstClockInRange(reply).value_or(0);
        }
        case KindQueryEvents:
            return true;  // decided whole by ReadEventsReply
        default:
            return false;  // an acknowledgement is never a report
    }
}

}  // namespace

bool StartsLikeAReply(std::span<const Byte> reply) {
    const std::span<const Byte> sync = reply.first(std::min(reply.size(), SyncBytes));
    return std::all_of(sync.begin(), sync.end(), [](Byte b) { return b == Sync; });
}

bool StartsWithAcknowledgement(std::span<const Byte> reply) {
    return HeaderAt(reply, 0);
}

bool IsUnitReport(std::span<const Byte> bytes) {
    if (bytes.size() < UnitReportLength || !HeaderAt(bytes, 0)) return false;
    const std::span<const Byte> payload = bytes.subspan(ReportHouseFunctionAt, ReportSummedBytes);
    // A house and function byte of 0xFF is the next sync run, not a report.
    return payload[0] != Sync && Checksum(payload) == bytes[UnitReportLength - 1];
}

bool ClockReplyInRange(std::span<const Byte> reply) {
    return reply.size() > ClockReplyHourAt && reply[ClockReplyMinuteAt] <= 59 &&
           reply[ClockReplyHourAt] <= 23;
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
        // What came before it may read differently now: a report it cut into
        // is whole again, a clock now whole makes a block before it a report.
        at = 0;
    }
    return length;
}

std::chrono::milliseconds QuietAfterReply(std::chrono::nanoseconds bytePeriod) {
    const auto threeBytes = std::chrono::ceil<std::chrono::milliseconds>(3 * bytePeriod);
    return std::max(AcknowledgementSettle, threeBytes);
}

QuietNeeded QuietAfterWhole(CommandKind kind, std::span<const Byte> reply) {
    if (kind == KindQueryClock)
        return ClockReplyInRange(reply) ? QuietNeeded::None : QuietNeeded::Silence;
    if (kind == KindQueryEvents || AnswersWithAcknowledgement(kind)) return QuietNeeded::Settle;
    return QuietNeeded::None;
}

namespace {

// The events walked whole, exactly one checksum byte after them.
bool EventsEndAtChecksum(const std::vector<Byte>& bytes) {
    return EventsReplyWhole(bytes) && WalkEvents(bytes).end + 1 == bytes.size();
}

}  // namespace

EventsReading ReadEventsReply(std::span<const Byte> reply) {
    EventsReading asCame{{reply.begin(), reply.end()}, {}, EventsReplyWhole(reply)};
    EventsReading cleaned{{reply.begin(), reply.end()}, {}, false};
    std::size_t at = 0;
    while (at + UnitReportLength <= cleaned.bytes.size()) {
        const auto begin = cleaned.bytes.begin() + static_cast<std::ptrdiff_t>(at);
        if (!IsUnitReport(std::span<const Byte>(cleaned.bytes).subspan(at, UnitReportLength))) {
            ++at;
            continue;
        }
        auto& report = cleaned.reports.emplace_back();
        std::copy_n(begin, UnitReportLength, report.begin());
        cleaned.bytes.erase(begin, begin + static_cast<std::ptrdiff_t>(UnitReportLength));
        at = RescanFrom(at);
    }
    cleaned.whole = EventsReplyWhole(cleaned.bytes);
    if (EventsEndAtChecksum(asCame.bytes)) return asCame;
    if (EventsEndAtChecksum(cleaned.bytes)) return cleaned;
    if (asCame.whole || !cleaned.whole) return asCame;
    return cleaned;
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
            return ReadEventsReply(reply).whole;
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
