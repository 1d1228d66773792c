// Whether an exchange was answered, told from the reply's kind and shape and
// never from a report's text: every command that waits for the controller
// decides by this, and reports the reason once when it was not answered.
#pragma once

#include "link/exchange.h"

enum class ReplyVerdict {
    Answered,    // the whole reply of the kind (a clock reply also in range)
    NoReply,     // nothing came
    Incomplete,  // the start of a reply of the kind, cut short
    Bad,         // bytes that are no reply of the kind
    NoPort,      // the port could not be opened
    Busy,        // another program kept the port
};

ReplyVerdict VerdictOf(CommandKind kind, const ExchangeResult& result);

// The verdict, with "Incomplete reply from CP290" or "Bad reply from CP290"
// reported when it is one of those; the exchange has already said "No reply
// from CP290", "Port busy" or why the port cannot be opened.
ReplyVerdict VerdictReported(ControllerLink& link, CommandKind kind, const ExchangeResult& result);
