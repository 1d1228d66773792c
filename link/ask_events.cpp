/*
 * Sends the events query and repeats it while the verdict is Bad, inside one CommandScope so that
 * all tries count as a single command.
 */
#include "link/ask_events.h"

#include "link/command_scope.h"
#include "link/encodings.h"

EventsAnswer AskForEvents(ControllerLink& link, int tries) {
    const CommandScope scope(link);
    Cp290Request request;
    request.commandByte = CommandQueryEvents;
    for (int asked = 1;; ++asked) {
        const ExchangeResult result = SendCommand(link, request, KindQueryEvents);
        const ReplyVerdict verdict = VerdictOf(KindQueryEvents, result);
        // Even with tries at 0, one request goes out.
        if (verdict != ReplyVerdict::Bad || asked >= tries)
            return {result, VerdictReported(link, KindQueryEvents, result)};
    }
}
