#include "link/report_listening.h"

#include <array>
#include <thread>

#include "link/port_turn.h"

namespace {

using std::chrono::milliseconds;

// Between tries for the lock.
constexpr milliseconds Pause{5};
// A report's bytes follow each other every 17 ms on the line, but a busy
// machine or an adapter that passes bytes on in bursts can hold them up far
// longer. The rest of a report let go of here would reach another reader
// without its start and be lost to everyone, so a report that has begun is
// waited for until ReportHoldLimit; only a line silent this long ends it sooner.
constexpr milliseconds ReportGap{300};

bool WentAway(LineEnd end) {
    return end == LineEnd::HangUp || end == LineEnd::Error;
}

}  // namespace

ReportListening::~ReportListening() {
    link_.port.AnnounceWaiting(false);
}

void ReportListening::TakeRelayed(HeardReports& heard) {
    // Listening starts with the port open, and is tried again only once the
    // port was opened anew: a failure is said once, not at every call.
    if (!relay_.Listening() && link_.port.IsOpen() && link_.port.OpenCount() != relayTriedAt_) {
        relayTriedAt_ = link_.port.OpenCount();
        relayError_ = relay_.Listen(link_) ? std::string() : relay_.Error();
    }
    const auto now = std::chrono::system_clock::now();
    for (const ReportBytes& bytes : relay_.Take()) heard.reports.push_back({bytes, now});
    // Listening again for a port that now leads to another device can fail too.
    if (!relay_.Listening() && relayError_.empty()) relayError_ = relay_.Error();
}

// Bytes came, but they are ours only while no other program exchanges: with
// the port's lock held, they are what the controller sent of its own. A
// program waiting for its exchange goes first, for HandOverWait at most; then
// we say we wait as well, and an exchange lets us in before its next one.
bool ReportListening::TakeLock(milliseconds wait, const std::function<bool()>& meanwhile,
                               HeardReports& heard) {
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (link_.port.PendingInput() == 0) break;  // an exchange took them: its reply
        const Clock::time_point now = Clock::now();
        if (!deferringSince_) deferringSince_ = now;
        const bool ourTurn = now - *deferringSince_ >= HandOverWait;
        if (ourTurn) link_.port.AnnounceWaiting(true);
        if ((ourTurn || !link_.port.OthersWaiting()) && link_.port.TryLock()) {
            link_.port.AnnounceWaiting(false);
            deferringSince_.reset();
            return true;
        }
        // Still waiting, and still saying so when we do: the next call goes on.
        if (now >= deadline || !meanwhile()) return false;
        TakeRelayed(heard);
        std::this_thread::sleep_for(Pause);
    }
    link_.port.AnnounceWaiting(false);
    deferringSince_.reset();
    return false;
}

HeardReports ReportListening::Listen(milliseconds wait, const std::function<bool()>& meanwhile) {
    HeardReports heard;
    TakeRelayed(heard);
    heard.end = link_.port.WaitForInput(wait);
    TakeRelayed(heard);
    if (heard.end != LineEnd::Moved) return heard;
    // A device that went away reads as ready with nothing to read.
    if (link_.port.HungUp()) {
        heard.end = LineEnd::HangUp;
        return heard;
    }
    heard.end = LineEnd::Quiet;
    if (!TakeLock(wait, meanwhile, heard)) return heard;
    // The lock is kept while a report is coming in, so an exchange of another
    // program never starts in its middle and takes its rest.
    std::array<Byte, 64> buffer;
    const std::size_t before = heard.reports.size();
    const Clock::time_point locked = Clock::now();
    Clock::time_point lastByte = locked;
    bool handedOver = false;
    for (;;) {
        const LineResult read =
            link_.port.ReadSome(buffer, framer_.MidReport() ? milliseconds{20} : milliseconds{0});
        const auto when = std::chrono::system_clock::now();
        for (const ReportBytes& bytes : framer_.Feed(std::span(buffer.data(), read.count)))
            heard.reports.push_back({bytes, when});
        if (read.count > 0) lastByte = Clock::now();
        if (WentAway(read.end)) {
            heard.end = read.end;
            break;
        }
        if (!framer_.MidReport() || Clock::now() - lastByte >= ReportGap) break;
        const auto held = Clock::now() - locked;
        if (held >= SlowReportHoldLimit ||
            (held >= ReportHoldLimit && link_.port.OthersWaiting())) {
            handedOver = true;
            break;
        }
    }
    link_.port.Unlock();
    // What we read from the line nobody else can: it goes on to every other listener.
    for (std::size_t i = before; i < heard.reports.size(); ++i)
        RelayReport(link_, heard.reports[i].bytes, RelayReach::OtherPrograms);
    if (handedOver) {
        // What an exchange reads meanwhile is not ours: a report cut here starts afresh.
        framer_ = ReportFramer{};
        GiveWayToWaiting(link_.port, [] {});
    }
    return heard;
}
