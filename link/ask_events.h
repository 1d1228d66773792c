// Asking the controller for its timer events, the one way every command that
// reads them does it.
#pragma once

#include "link/reply_verdict.h"

// The window program asks once per command; mivractl and mivra-mqtt ask once
// more when a reply fails its checksum, as a report the controller sent of its
// own can shift one beyond telling apart.
inline constexpr int AskOnce = 1;
inline constexpr int AskAgainOnBadReply = 2;

struct EventsAnswer {
    ExchangeResult result;  // the last reply: only an Answered one holds events
    ReplyVerdict verdict = ReplyVerdict::NoReply;
};

// Sends the events request up to `tries` times while the reply is a bad one,
// and reports the last reply's verdict when it is not Answered.
EventsAnswer AskForEvents(ControllerLink& link, int tries);
