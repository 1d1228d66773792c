#include "link/ask_events.h"

#include "link/encodings.h"
#include "link/line_command.h"

EventsAnswer AskForEvents(int tries) {
    const LineCommand command;
    Cp290Request request;
    request.command = CommandQueryEvents;
    for (int asked = 1;; ++asked) {
        const ExchangeResult result = SendCommand(request, KindQueryEvents);
        const ReplyVerdict verdict = VerdictOf(KindQueryEvents, result);
        if (verdict != ReplyVerdict::Bad || asked >= tries)
            return {result, VerdictReported(KindQueryEvents, result)};
    }
}
