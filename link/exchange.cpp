#include "link/exchange.h"

#include <algorithm>
#include <utility>

#include "link/command_scope.h"
#include "link/events_reply.h"
#include "link/frames.h"
#include "link/port_open_text.h"
#include "link/port_turn.h"
#include "link/reply_shape.h"
#include "link/report_relay.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The longest the link goes without calling the wait hook.
constexpr milliseconds Slice{20};
// A driver that takes no byte of the frame for this long is given up on.
constexpr milliseconds WriteStall{2000};
// A report's bytes follow each other every 17 ms, though a busy machine may
// see them later; one whose next byte takes longer than this has stopped.
constexpr milliseconds ReportBehindGap{300};

// The sync run that starts every frame.
constexpr auto SyncRun = [] {
    std::array<Byte, SyncLength> run{};
    run.fill(0xFF);
    return run;
}();

// How many of the frame's first bytes are its sync run, at most SyncLength.
std::size_t LeadingSync(std::span<const Byte> frame) {
    std::size_t n = 0;
    while (n < std::min(frame.size(), SyncLength) && frame[n] == 0xFF) ++n;
    return n;
}

// How far the reply has come: events walked for the events reply, bytes else.
LinkProgress ReplyProgress(const ControllerLink& link, CommandKind kind) {
    const std::span<const Byte> reply = link.Reply();
    if (kind == KindQueryEvents) {
        return {LinkProgress::Stage::Waiting, LinkProgress::Unit::Events,
                static_cast<std::size_t>(WalkEvents(reply).walked), TimerEventCount};
    }
    const bool acknowledged =
        kind == KindDirect && StartsWithAcknowledgement(std::span<const Byte>(reply));
    return {LinkProgress::Stage::Waiting, LinkProgress::Unit::Bytes, link.replyLength,
            LongestWholeReply(kind), acknowledged};
}

// The time left until `deadline`, at most one slice, rounded up to whole milliseconds.
milliseconds WaitUntil(Clock::time_point deadline, Clock::time_point now) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - now);
    return std::clamp(left, milliseconds{0}, Slice);
}

// Hands a report the controller sent of its own to every listener.
void PassOnReport(ControllerLink& link, std::span<const Byte> report) {
    RelayReport(link, report, RelayReach::Everyone);
}

// Sets the reply's bytes past `length`, up to `before`, to the fill again.
void FillFrom(ControllerLink& link, std::size_t length, std::size_t before) {
    // The buffer's last byte is never part of the fill.
    const std::size_t end = std::min(before, ReplyBufferSize - 1);
    if (length < end)
        std::fill(link.replyBuffer.begin() + static_cast<std::ptrdiff_t>(length),
                  link.replyBuffer.begin() + static_cast<std::ptrdiff_t>(end), Byte{0x20});
}

// Adds `count` bytes just read to the reply, without the reports the
// controller sent of its own meanwhile; what they held reads as the fill again.
void TakeInBytes(ControllerLink& link, CommandKind kind, std::span<const Byte> frame,
                 std::size_t count) {
    const std::size_t read = link.replyLength + count;
    link.replyLength =
        DropStrayReports(kind, frame, link.replyBuffer, read,
                         [&link](std::span<const Byte> report) { PassOnReport(link, report); });
    FillFrom(link, link.replyLength, read);
}

// The events reply as its own checksum reads it: the reports that cut into it
// are taken out and passed on only now, once it is known which bytes were reports.
void SettleEventsReply(ControllerLink& link) {
    const EventsReading reading = ReadEventsReply(link.Reply());
    for (const auto& report : reading.reports) PassOnReport(link, report);
    const std::size_t read = link.replyLength;
    std::copy(reading.bytes.begin(), reading.bytes.end(), link.replyBuffer.begin());
    link.replyLength = reading.bytes.size();
    FillFrom(link, link.replyLength, read);
}

// How the controller's bytes have come so far in this read: the first's time,
// the last's, and how many (reports included), for the time one byte takes.
struct Arrivals {
    Clock::time_point first{};
    Clock::time_point last{};
    std::size_t count = 0;
    void Add(std::size_t bytes, Clock::time_point at) {
        if (count == 0) first = at;
        last = at;
        count += bytes;
    }
    std::chrono::nanoseconds BytePeriod() const {
        if (count < 2) return {};
        return (last - first) / static_cast<std::ptrdiff_t>(count - 1);
    }
};

milliseconds QuietFor(const ControllerLink& link, QuietNeeded needed,
                      std::chrono::nanoseconds bytePeriod) {
    switch (needed) {
        case QuietNeeded::None:
            break;
        case QuietNeeded::Settle:
            return QuietAfterReply(bytePeriod);
        case QuietNeeded::Silence:
            return link.readTimeout;
    }
    return 0ms;
}

ExchangeResult Ended(ControllerLink& link, ReplyEnd end, bool keepLock = false) {
    if (keepLock) return {link.Reply(), end};
    link.port.Unlock();
    // A port that went away is closed, so that the next command opens it again.
    if (end == ReplyEnd::HangUp || end == ReplyEnd::Error) ClosePort(link);
    return {link.Reply(), end};
}

ReplyEnd EndOf(LineEnd end) {
    return end == LineEnd::HangUp ? ReplyEnd::HangUp : ReplyEnd::Error;
}

// Opens the port again, by the name it was last opened by, after a hang-up or
// a failed open; says so when it cannot.
bool PortReady(ControllerLink& link) {
    // A device that went away while we were idle is opened anew before a frame
    // is written to it: the same name now leads to the controller come back.
    if (link.port.IsOpen() && link.port.HungUp()) ClosePort(link);
    if (link.port.IsOpen()) return true;
    // A port never opened is the one the setting names by default.
    OpenPort(link, link.port.Name().empty() ? DefaultBaseComm : std::string_view(link.port.Name()));
    if (link.port.IsOpen()) return true;
    ReportText(link, CannotOpenText(link.port), ReportKind::PortNotOpened);
    return false;
}

ExchangeResult ExchangeAndReport(ControllerLink& link, std::span<const Byte> frame,
                                 CommandKind kind, FrameRun* run) {
    if (!PortReady(link)) {
        PrimeReplyBuffer(link);
        return Ended(link, ReplyEnd::NoPort);
    }
    const ExchangeResult result = Exchange(link, frame, kind, run);
    if (result.end == ReplyEnd::Busy)
        ReportText(link, "Port busy\n", ReportKind::Failure);
    else if (result.reply.empty())
        ReportText(link, "No reply from CP290\n", ReportKind::Failure);
    return result;
}

}  // namespace

void SetReadTimeout(ControllerLink& link, milliseconds timeout) {
    link.readTimeout = timeout;
}

milliseconds LineTime(std::size_t bytes) {
    return milliseconds{static_cast<milliseconds::rep>((bytes * 1000 + 59) / 60)};
}

milliseconds ReplyBound(std::size_t frameBytes, CommandKind kind) {
    const milliseconds powerline = kind == KindDirect ? DirectReportWait : 0ms;
    return 2 * LineTime(frameBytes + LongestWholeReply(kind)) + ReplyBoundMargin + powerline;
}

void PrimeReplyBuffer(ControllerLink& link) {
    std::fill_n(link.replyBuffer.begin(), ReplyBufferSize - 1, Byte{0x20});
    link.replyLength = 0;
}

FrameRun::~FrameRun() {
    if (syncAhead_ > 0 && heldPort_ != nullptr) heldPort_->Unlock();
}

ExchangeResult Exchange(ControllerLink& link, std::span<const Byte> frame, CommandKind kind,
                        FrameRun* run) {
    // The sync bytes the last exchange of a run sent for this frame, the
    // port's lock kept for it since.
    const std::size_t ahead =
        std::min(run != nullptr ? std::exchange(run->syncAhead_, 0) : 0, LeadingSync(frame));
    PrimeReplyBuffer(link);
    if (!link.port.IsOpen()) return Ended(link, ReplyEnd::NoPort);
    // A later exchange of a long transfer has let others in first, and waits
    // for the longest of their exchanges to end.
    const milliseconds turnWait = CountExchange(link) == 0
                                      ? PortBusyWait
                                      : PortBusyWait + ReplyBound(SyncLength + 1, KindQueryEvents);
    if (ahead == 0 &&
        !TakePortTurn(link, turnWait, [&link, kind] { LineBusy(link, ReplyProgress(link, kind)); }))
        return Ended(link, ReplyEnd::Busy);
    const Clock::time_point writeStart = Clock::now();

    Clock::time_point lastMoved = Clock::now();
    for (std::size_t sent = ahead; sent < frame.size();) {
        const LineResult out = link.port.WriteSome(frame.subspan(sent), Slice);
        if (out.end == LineEnd::HangUp || out.end == LineEnd::Error)
            return Ended(link, EndOf(out.end));
        const Clock::time_point now = Clock::now();
        if (out.count > 0) {
            sent += out.count;
            lastMoved = now;
        } else if (now - lastMoved >= WriteStall) {
            return Ended(link, ReplyEnd::Error);  // output held up (no CTS): never wait forever
        }
        LineBusy(link, ReplyProgress(link, kind));
    }

    const auto held = [&link] { return link.Reply(); };
    const auto whole = [frame, kind, held] { return ReplyIsWhole(kind, frame, held()); };
    const auto finish = [&link, kind](ReplyEnd end) {
        if (kind == KindQueryEvents) SettleEventsReply(link);
        return Ended(link, end);
    };
    // A direct command's own report comes once the powerline transmission is
    // done, which for a whole house or a dim step takes seconds.
    const auto silenceAllowed = [&link, kind, held] {
        return kind == KindDirect && StartsWithAcknowledgement(held()) ? DirectReportWait
                                                                       : link.readTimeout;
    };
    // A reply of fixed length may be followed at once by a report of the
    // controller's own, whose first bytes the last read took along: the read
    // goes on until that report is whole and taken out, or the line stops.
    const auto reportBehind = [&link, kind] {
        const std::size_t length = LongestWholeReply(kind);
        return (kind == KindDirect || kind == KindQueryClock) && link.replyLength > length &&
               StartsLikeAReply(link.Reply().subspan(length));
    };
    const Clock::time_point bound = writeStart + ReplyBound(frame.size(), kind);
    // The next frame of a run starts on the line while this acknowledgement
    // settles, unless another program waits to have the port in between.
    const bool leadNext = run != nullptr && run->nextFollows && AnswersWithAcknowledgement(kind);
    std::size_t nextSyncSent = 0;
    bool nextStarted = false;
    Arrivals arrivals;
    // Silence is counted from the last byte, or from the end of the write.
    Clock::time_point lastByte = Clock::now();
    for (;;) {
        Clock::time_point now = Clock::now();
        const bool isWhole = whole();
        const milliseconds settle =
            !isWhole         ? 0ms
            : reportBehind() ? ReportBehindGap
                             : QuietFor(link, QuietAfterWhole(kind, held()), arrivals.BytePeriod());
        if (isWhole && leadNext && !nextStarted) nextStarted = !link.port.OthersWaiting();
        if (nextStarted && nextSyncSent < SyncLength) {
            const LineResult out =
                link.port.WriteSome(std::span(SyncRun).subspan(nextSyncSent), 0ms);
            if (out.end == LineEnd::HangUp || out.end == LineEnd::Error)
                return finish(EndOf(out.end));
            nextSyncSent += out.count;
        }
        if (isWhole && now - lastByte >= settle) {
            if (nextStarted) {
                run->syncAhead_ = nextSyncSent;
                run->heldPort_ = &link.port;
                return Ended(link, ReplyEnd::Whole, nextSyncSent > 0);
            }
            const ExchangeResult result = finish(ReplyEnd::Whole);
            // A direct command's answer is its unit's report: the listeners of
            // other programs hear of the switching as of any other.
            if (kind == KindDirect)
                RelayReport(link, result.reply.subspan(AcknowledgementLength, UnitReportLength),
                            RelayReach::OtherPrograms);
            return result;
        }
        if (link.replyLength == link.replyBuffer.size()) return finish(ReplyEnd::Bound);
        const Clock::time_point silenceEnd =
            isWhole ? lastByte + settle : lastByte + silenceAllowed();
        const LineResult in =
            link.port.ReadSome(std::span(link.replyBuffer).subspan(link.replyLength),
                               WaitUntil(std::min(silenceEnd, bound), now));
        now = Clock::now();
        if (in.count > 0) {
            arrivals.Add(in.count, now);
            TakeInBytes(link, kind, frame, in.count);
            lastByte = now;
        } else if (in.end == LineEnd::HangUp || in.end == LineEnd::Error) {
            return finish(EndOf(in.end));
        } else if (now >= silenceEnd && !whole()) {
            return finish(ReplyEnd::Silence);
        }
        // A whole reply still waiting for its quiet when the bound passes has
        // not counted: the bytes that kept coming may be what it needed.
        if (now >= bound && !(whole() && now - lastByte >= settle)) return finish(ReplyEnd::Bound);
        LineBusy(link, ReplyProgress(link, kind));
    }
}

ExchangeResult SendCommand(ControllerLink& link, const Cp290Request& request, CommandKind kind,
                           TimerTableImage* table, FrameRun* run) {
    const CommandScope scope(link);
    const Cp290Request local = request;
    const Frame frame = BuildFrame(local, kind);
    if (frame.length == 0) return {};
    const int event = local.eventNumber;
    const bool inTable = table != nullptr && event >= 0 && event < TimerEventCount;
    // The table follows what was programmed, answered or not.
    if (kind == KindSetEvent && inTable)
        (*table)[static_cast<std::size_t>(event)] = BuildTimerFrame(local, kind);
    const ExchangeResult result = ExchangeAndReport(link, frame.View(), kind, run);
    // The stored copy of a cleared event keeps its sync bytes, so a later
    // download sends a frame the controller accepts.
    if (kind == KindClearEvent && inTable)
        (*table)[static_cast<std::size_t>(event)] = BuildTimerFrame(local, kind);
    return result;
}

ExchangeResult SendCommand(ControllerLink& link, const TimerFrame& frame, CommandKind kind,
                           FrameRun* run) {
    if (kind != KindSendFrame) return {};
    const CommandScope scope(link);
    const TimerFrameBytes bytes = ToBytes(frame);
    return ExchangeAndReport(link, bytes, kind, run);
}
