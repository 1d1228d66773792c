// The simulated unit's single-threaded event loop: reads frames from the pty
// master, answers them at line speed, and applies the configured faults.
#pragma once

#include <signal.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <optional>
#include <random>

#include "cp290_controller.h"
#include "cp290_frame_parser.h"
#include "output_queue.h"
#include "pty_device.h"
#include "reply_faults.h"
#include "sim_log.h"
#include "sim_options.h"

namespace cp290sim {

class SimLoop {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    SimLoop(const SimOptions& options, PtyDevice& pty, SimLog& log, Controller& controller);

    // Runs until `stopRequested` becomes set or the line is hung up. Stop
    // signals must be blocked by the caller; `waitMask` is the mask used while
    // waiting, so they can only arrive then.
    void run(const volatile std::sig_atomic_t& stopRequested, const sigset_t& waitMask);

    void writeState(TimePoint now);

  private:
    struct PendingFrame {
        TimePoint due;
        Frame frame;
    };
    struct PendingReport {
        TimePoint due;
        Bytes bytes;
    };

    void handleDueFrames(TimePoint now);
    void handleFrame(const Frame& frame, TimePoint now);
    void sendDueReports(TimePoint now);
    void pressKeyIfDue(TimePoint now);
    void abandonStalledFrame(TimePoint now);
    void queueReply(Bytes reply, const char* kind, bool eventsReply = false);
    void appendWithEventGaps(Bytes reply, bool hangUpAfter);
    std::chrono::nanoseconds nextReportInterval();
    void writeOutput(TimePoint now);
    void readInput();
    void takeParseEvents(std::vector<ParseEvent> events, TimePoint due);
    void waitForWork(TimePoint now, const sigset_t& waitMask);
    std::optional<TimePoint> nextDeadline() const;
    void startHangUp(TimePoint now);
    void hangUpWhenDrained(TimePoint now);

    const SimOptions& options_;
    PtyDevice& pty_;
    SimLog& log_;
    Controller& controller_;
    ReplyFaults faults_;
    FrameParser parser_;
    OutputQueue output_;
    std::deque<PendingFrame> frames_;
    std::deque<PendingReport> reports_;

    TimePoint inputWireEnd_{};  // when the last byte received has fully crossed the line
    TimePoint lastInputAt_{};
    TimePoint nextByteAt_{};  // when the next output byte has crossed the line
    bool lineIdle_ = true;    // nothing was waiting to go out since the last byte
    TimePoint masterQuietUntil_{};
    std::optional<TimePoint> nextKeyPressAt_;
    std::size_t keyPresses_ = 0;
    std::chrono::nanoseconds byteTime_;  // an output byte's time on the line, at the unit's rate
    std::mt19937 intervals_;
    bool waitingForWritable_ = false;
    bool firstReplyQueued_ = false;
    bool lineDownLogged_ = false;
    // Set once the hang-up fault's reply is out: the line goes down as soon
    // as the program has read it, or at the latest time.
    std::optional<TimePoint> hangUpEarliest_;
    TimePoint hangUpLatest_{};
};

}  // namespace cp290sim
