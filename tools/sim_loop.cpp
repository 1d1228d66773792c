#include "sim_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "cp290_replies.h"
#include "files/replace_file.h"
#include "sim_state_text.h"

namespace cp290sim {
namespace {

using namespace std::chrono_literals;

// 600 baud with 10 bits per byte on the wire: 60 bytes a second.
constexpr std::chrono::nanoseconds kByteTime{1'000'000'000 / 60};
// A frame that stops arriving for this long is given up.
constexpr auto kStallTime = 2s;
// After the master reports a hang-up, wait this long before looking again.
constexpr auto kHangupBackoff = 100ms;
// Before hanging up, give the program this long to read what was sent: bytes
// still unread in the slave's queue are thrown away when the master closes.
// The short wait first lets the kernel move written bytes into that queue.
constexpr auto kHangupSettle = 50ms;
constexpr auto kHangupDrainLimit = 2s;
constexpr auto kHangupDrainPoll = 10ms;
// Replies beyond this backlog are dropped instead of queued without bound.
constexpr std::size_t kMaxBacklog = 64 * 1024;

const char* commandName(Command command) {
    switch (command) {
        case Command::SetBaseHouse:
            return "set-base-house";
        case Command::Direct:
            return "direct";
        case Command::SetClock:
            return "set-clock";
        case Command::TimerEvent:
            return "timer-event";
        case Command::RequestClock:
            return "request-clock";
        case Command::RequestEvents:
            return "request-events";
    }
    return "?";
}

std::uint32_t randomSeed() {
    return std::random_device{}();
}

}  // namespace

SimLoop::SimLoop(const SimOptions& options, PtyDevice& pty, SimLog& log, Controller& controller)
    : options_(options),
      pty_(pty),
      log_(log),
      controller_(controller),
      faults_(options, randomSeed()),
      byteTime_(std::chrono::nanoseconds(
          static_cast<std::chrono::nanoseconds::rep>(double(kByteTime.count()) / options.rate))),
      intervals_(randomSeed()) {
    if (options_.reportsEvery) nextKeyPressAt_ = Clock::now() + nextReportInterval();
}

std::chrono::nanoseconds SimLoop::nextReportInterval() {
    const std::chrono::nanoseconds least = *options_.reportsEvery;
    if (!options_.reportsEveryMax) return least;
    std::uniform_int_distribution<std::int64_t> within(
        least.count(), std::chrono::nanoseconds(*options_.reportsEveryMax).count());
    return std::chrono::nanoseconds(within(intervals_));
}

void SimLoop::run(const volatile std::sig_atomic_t& stopRequested, const sigset_t& waitMask) {
    while (!stopRequested && pty_.isOpen()) {
        const TimePoint now = Clock::now();
        handleDueFrames(now);
        sendDueReports(now);
        pressKeyIfDue(now);
        abandonStalledFrame(now);
        writeOutput(now);
        hangUpWhenDrained(now);
        if (!pty_.isOpen()) break;
        waitForWork(now, waitMask);
    }
    log_.line(pty_.isOpen() ? "stopped by signal" : "line hung up, exiting");
}

void SimLoop::writeState(TimePoint now) {
    if (options_.statePath.empty()) return;
    const std::string error =
        ReplaceFileWhole(options_.statePath, formatState(controller_.snapshot(now)));
    if (!error.empty()) log_.line("state file: " + error);
}

void SimLoop::handleDueFrames(TimePoint now) {
    while (!frames_.empty() && frames_.front().due <= now) {
        const PendingFrame pending = std::move(frames_.front());
        frames_.pop_front();
        handleFrame(pending.frame, now);
    }
}

void SimLoop::handleFrame(const Frame& frame, TimePoint now) {
    if (!faults_.answerNextFrame()) {
        log_.line(std::string("fault silent: ") + commandName(frame.command) + " not answered");
        return;
    }
    Controller::Response response = controller_.handle(frame, now);
    if (options_.garbledClock && frame.command == Command::RequestClock &&
        response.reply.size() > 10)
        response.reply = clockReply(response.reply[6], {40, 77, kMonday}, response.reply[10]);
    queueReply(std::move(response.reply), "reply", frame.command == Command::RequestEvents);
    if (response.report)
        reports_.push_back({now + options_.lineDelay, std::move(*response.report)});
    writeState(now);
}

void SimLoop::sendDueReports(TimePoint now) {
    while (!reports_.empty() && reports_.front().due <= now) {
        queueReply(std::move(reports_.front().bytes), "report");
        reports_.pop_front();
    }
}

void SimLoop::pressKeyIfDue(TimePoint now) {
    if (!nextKeyPressAt_ || now < *nextKeyPressAt_) return;
    // Walk through units 1..16, switching them on, then off on the next round.
    const int unit = static_cast<int>(keyPresses_ % 16) + 1;
    const std::uint8_t function = (keyPresses_ / 16) % 2 == 0 ? kFunctionOn : kFunctionOff;
    ++keyPresses_;
    Bytes report = controller_.pressKey(unit, function);
    if (output_.pendingBytes() + report.size() > kMaxBacklog) {
        log_.line("output backlog full, unsolicited report dropped");
    } else {
        log_.line("fault unsolicited report: " + hexBytes(report));
        output_.insertNext(std::move(report));
    }
    writeState(now);
    // At most one report per interval, even if the loop was held up.
    const auto interval = nextReportInterval();
    *nextKeyPressAt_ += std::chrono::duration_cast<Clock::duration>(interval);
    if (*nextKeyPressAt_ <= now) *nextKeyPressAt_ = now + interval;
}

void SimLoop::abandonStalledFrame(TimePoint now) {
    if (!parser_.midFrame() || now - lastInputAt_ < kStallTime) return;
    takeParseEvents(parser_.abandonPartialFrame(), now);
}

// The events reply in pieces, a pause before each event's bytes: a unit that
// is slow to look its events up.
void SimLoop::appendWithEventGaps(Bytes reply, bool hangUpAfter) {
    constexpr std::size_t header = 7;
    std::size_t at = std::min(header, reply.size());
    output_.append(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(at)));
    for (int event = 0; event < 128 && at < reply.size(); ++event) {
        const std::size_t length =
            std::min<std::size_t>(reply[at] == kSync ? 1 : 8, reply.size() - at);
        output_.append(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(at),
                             reply.begin() + static_cast<std::ptrdiff_t>(at + length)),
                       false, options_.eventGap);
        at += length;
    }
    output_.append(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(at), reply.end()),
                   hangUpAfter);
}

void SimLoop::queueReply(Bytes reply, const char* kind, bool eventsReply) {
    ReplyFaults::Shaped shaped = faults_.shape(std::move(reply));
    if (!shaped.fault.empty()) log_.line("fault " + shaped.fault);
    bool hangUpAfter = false;
    if (options_.hangupAfter && !firstReplyQueued_) {
        hangUpAfter = true;
        if (*options_.hangupAfter < shaped.bytes.size()) shaped.bytes.resize(*options_.hangupAfter);
        log_.line("fault hang-up after " + std::to_string(shaped.bytes.size()) + " bytes of this " +
                  kind);
    }
    firstReplyQueued_ = true;
    if (!hangUpAfter && output_.pendingBytes() + shaped.bytes.size() > kMaxBacklog) {
        log_.line(std::string("output backlog full, ") + kind + " dropped");
        return;
    }
    log_.line(std::string(kind) + ": " + hexBytes(shaped.bytes));
    if (eventsReply && options_.eventGap.count() > 0)
        appendWithEventGaps(std::move(shaped.bytes), hangUpAfter);
    else
        output_.append(std::move(shaped.bytes), hangUpAfter);
}

void SimLoop::writeOutput(TimePoint now) {
    if (hangUpEarliest_) return;  // the line is about to go down: nothing more goes out
    if (output_.markSent(0)) return startHangUp(now);  // an empty reply may carry the hang-up
    // A stuck line: never quiet, every gap filled with 0xFF.
    if (options_.streamFF && output_.empty()) output_.append(Bytes{kSync});
    if (output_.empty()) lineIdle_ = true;
    while (!output_.empty() && !waitingForWritable_) {
        if (options_.pacing && lineIdle_) {
            // A byte reaches the computer once it has crossed the line: after a
            // pause the first one arrives a byte time from now.
            nextByteAt_ = std::max(nextByteAt_, now + byteTime_);
            lineIdle_ = false;
        }
        if (const auto pause = output_.takePause(); options_.pacing && pause.count() > 0)
            nextByteAt_ = std::max(nextByteAt_, now) + pause;
        if (options_.pacing && now < nextByteAt_) return;
        const auto chunk = output_.next();
        const std::size_t want = options_.pacing ? 1 : chunk.size();
        const ssize_t n = ::write(pty_.masterFd(), chunk.data(), want);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitingForWritable_ = true;  // the program is not reading; wait for room
                lineIdle_ = true;
                return;
            }
            log_.line(std::string("write failed (") + std::strerror(errno) + "), output dropped");
            output_.clear();
            return;
        }
        // Keep an even byte rate while bytes are waiting, catching up when this
        // loop was held up: a busy machine must not slow the line.
        if (options_.pacing) nextByteAt_ += byteTime_;
        if (output_.markSent(static_cast<std::size_t>(n))) return startHangUp(now);
    }
    if (output_.empty()) lineIdle_ = true;
}

void SimLoop::readInput() {
    std::uint8_t buffer[512];
    const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
    const TimePoint now = Clock::now();
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // No program on the line (EIO): look again later instead of spinning.
        if (!lineDownLogged_) log_.line("no program on the line");
        lineDownLogged_ = true;
        masterQuietUntil_ = now + kHangupBackoff;
        return;
    }
    lineDownLogged_ = false;
    lastInputAt_ = now;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        // Each byte occupies the line for one byte time after the previous one.
        inputWireEnd_ = std::max(now, inputWireEnd_) + kByteTime;
        const TimePoint due = options_.pacing ? inputWireEnd_ : now;
        takeParseEvents(parser_.feed(std::span(buffer + i, 1)), due);
    }
    takeParseEvents(parser_.flush(), options_.pacing ? inputWireEnd_ : now);
}

void SimLoop::takeParseEvents(std::vector<ParseEvent> events, TimePoint due) {
    for (ParseEvent& event : events) {
        if (auto* frame = std::get_if<Frame>(&event)) {
            log_.line(std::string("frame ") + commandName(frame->command) + ": " +
                      hexBytes(frame->wire));
            frames_.push_back({due, std::move(*frame)});
        } else {
            const auto& bad = std::get<BadFrame>(event);
            log_.line("bad frame (" + bad.reason + "): " + hexBytes(bad.wire));
        }
    }
}

std::optional<SimLoop::TimePoint> SimLoop::nextDeadline() const {
    std::optional<TimePoint> deadline;
    const auto consider = [&deadline](TimePoint t) {
        if (!deadline || t < *deadline) deadline = t;
    };
    if (!frames_.empty()) consider(frames_.front().due);
    if (!reports_.empty()) consider(reports_.front().due);
    if (nextKeyPressAt_) consider(*nextKeyPressAt_);
    if (parser_.midFrame()) consider(lastInputAt_ + kStallTime);
    // A line streaming 0xFF always has its next byte due.
    if (options_.pacing && (!output_.empty() || options_.streamFF) && !waitingForWritable_)
        consider(nextByteAt_);
    if (hangUpEarliest_) consider(std::max(*hangUpEarliest_, Clock::now() + kHangupDrainPoll));
    return deadline;
}

void SimLoop::waitForWork(TimePoint now, const sigset_t& waitMask) {
    pollfd master{pty_.masterFd(), 0, 0};
    const bool listening = now >= masterQuietUntil_;
    if (listening) master.events |= POLLIN;
    if (waitingForWritable_) master.events |= POLLOUT;

    std::optional<TimePoint> deadline = nextDeadline();
    if (!listening && (!deadline || masterQuietUntil_ < *deadline)) deadline = masterQuietUntil_;
    timespec timeout{};
    if (deadline) {
        const auto wait = std::max(std::chrono::nanoseconds(0), *deadline - now);
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    }
    // While the master reports a hang-up, leave it out entirely: it would
    // report POLLHUP at once whatever we ask for.
    const nfds_t count = listening ? 1 : 0;
    if (::ppoll(&master, count, deadline ? &timeout : nullptr, &waitMask) <= 0) return;

    if (master.revents & POLLOUT) waitingForWritable_ = false;
    if (master.revents & POLLIN) {
        readInput();
    } else if (master.revents & (POLLHUP | POLLERR)) {
        masterQuietUntil_ = Clock::now() + kHangupBackoff;
    }
}

void SimLoop::startHangUp(TimePoint now) {
    hangUpEarliest_ = now + kHangupSettle;
    hangUpLatest_ = now + kHangupDrainLimit;
}

void SimLoop::hangUpWhenDrained(TimePoint now) {
    if (!hangUpEarliest_ || now < *hangUpEarliest_) return;
    const int unread = pty_.unreadBytes();
    if (unread > 0 && now < hangUpLatest_) return;
    log_.line("fault hang-up: closing the line" +
              (unread > 0 ? " (" + std::to_string(unread) + " bytes unread)" : std::string()));
    pty_.close();
}

}  // namespace cp290sim
