// Which of a schedule's events the controller does not yet hold as the
// schedule has them, and sending only those: a download at 600 baud costs
// about 0.6 s an event, the look at the controller's table about 17 s.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/events_reply.h"
#include "link/reply_verdict.h"

struct EventChanges {
    std::vector<int> send;   // events to download, in order
    std::vector<int> clear;  // events to clear, in order
    int alreadyHeld = 0;     // events looked at that the controller holds as wanted
};

// Compares `wanted` (a timer file's records) with `held` (the controller's
// table as an upload reads it), event by event, over `events` (all 128 when
// empty). A set record is sent unless the controller reports the very same
// eight event bytes and the record is the frame that stores them at its own
// event (a record with other address or checksum bytes is sent as it is, so
// the controller ends up with what a plain download gives). A cleared record
// ("Event N clear") matches an event the controller reports empty. With
// `clearUnset`, an event the controller holds that the file does not set is
// cleared.
EventChanges CompareEvents(const TimerTableImage& held, const TimerTableImage& wanted,
                           bool clearUnset, std::span<const int> events = {});

// Sends the changes in event order, one report line each: "Event 5 downloaded"
// (with ": " and `detail` of the event when it gives any), "Event 9 cleared"; then
// "12 events already as the file has them" when any were. Stops at the first
// frame not answered whole and returns how it ended, its failure reported;
// Answered when every change was.
ReplyVerdict SendEventChanges(ControllerLink& link, const EventChanges& changes,
                              const TimerTableImage& wanted,
                              const std::function<std::string(int event)>& detail = {});

// Leaves the controller holding exactly `wanted`, sending only what differs:
// its table is read first (one command on the line with the sending), every
// set record it does not hold as wanted is sent, and every event it holds
// that `wanted` does not set is cleared. download --replace, sun-update and
// the bridge's schedules and daily run all go through it. Returns how it
// ended, its failure reported.
ReplyVerdict ReplaceControllerEvents(ControllerLink& link, const TimerTableImage& wanted,
                                     const std::function<std::string(int event)>& detail = {});
