/*
 * Compares two event tables into lists of event numbers, then sends those lists as one run of
 * frames. The comparison uses no link, so it can be made and examined on its own; the sending
 * takes its frames from the same wanted table the comparison saw. Replacing the controller's
 * events chains the two after reading its table.
 */
#include "sun/event_changes.h"

#include <numeric>

#include "link/ask_events.h"
#include "link/command_scope.h"
#include "link/exchange.h"
#include "link/frames.h"
#include "link/link_reporter.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "schedule/upload_download.h"

namespace {

// Equal event bytes are not enough: the whole record must also match the frame built for this
// event number. A record for event 8 whose address bytes point to event 9 fails that last test and
// is sent.
bool HeldAsWanted(int event, const TimerFrame& held, const TimerFrame& wanted) {
    // A cleared event is stored as mode 0, which the controller reports empty.
    if (wanted.event.mode == ModeCleared) return !IsSetEntry(held);
    // Otherwise the controller's copy of the event amounts to its set entry.
    return IsSetEntry(held) && held.event == wanted.event &&
           wanted == SetEventEntry(event, wanted.event);
}

}  // namespace

EventChanges CompareEvents(const TimerTableImage& held, const TimerTableImage& wanted,
                           bool clearUnset, std::span<const int> events) {
    std::vector<int> all;
    // Declared outside the branch because the span is made to view it and is used until the loop
    // ends.
    if (events.empty()) {
        all.resize(TimerEventCount);
        std::iota(all.begin(), all.end(), 0);
        events = all;
    }
    EventChanges changes;
    for (const int n : events) {
        const auto i = static_cast<std::size_t>(n);
        // A record that clears an event also counts as set here, so it lands in the send list. The
        // clear list holds only events for which the wanted table has no record at all.
        if (IsSetEntry(wanted[i])) {
            if (HeldAsWanted(n, held[i], wanted[i]))
                ++changes.alreadyHeld;
            else
                changes.send.push_back(n);
        } else if (clearUnset && IsSetEntry(held[i])) {
            changes.clear.push_back(n);
        }
    }
    return changes;
}

ReplyVerdict SendEventChanges(ControllerLink& link, const EventChanges& changes,
                              const TimerTableImage& wanted,
                              const std::function<std::string(int event)>& detail) {
    CommandScope scope(link);
    const std::size_t whole = changes.send.size() + changes.clear.size();
    std::size_t done = 0;
    auto send = changes.send.begin();
    auto clear = changes.clear.begin();
    FrameRun run;
    while (send != changes.send.end() || clear != changes.clear.end()) {
        // Progress gets the number of frames finished before this one, and the increment then
        // counts this one in. With three changes it reports 0, 1, 2, and nextFollows is true,
        // true, false, so only the last frame ends the run.
        scope.Progress(LinkProgress::Unit::Events, done++, whole);
        run.nextFollows = done < whole;
        // Merges two ascending lists by taking the smaller head: send {2, 7} and clear {4} go out
        // as 2, 4, 7. Event order therefore depends on both lists being sorted.
        const bool sendNext =
            clear == changes.clear.end() || (send != changes.send.end() && *send < *clear);
        const int n = sendNext ? *send++ : *clear++;
        // A frame not answered whole ends the sending, its reason reported.
        if (sendNext) {
            const ReplyVerdict verdict = VerdictReported(
                link, KindSendFrame,
                SendCommand(link, wanted[static_cast<std::size_t>(n)], KindSendFrame, &run));
            if (verdict != ReplyVerdict::Answered) return verdict;
            const std::string said = detail ? detail(n) : "";
            ReportText(link, FormatText("Event %d downloaded", n) +
                                 (said.empty() ? "" : ": " + said) + "\n");
        } else {
            // The wanted table has no record for this event, so the clearing request is built
            // here.
            Cp290Request request;
            request.commandByte = CommandSetEvent;
            request.mode = ModeCleared;
            request.eventNumber = n;
            const ReplyVerdict verdict = VerdictReported(
                link, KindClearEvent, SendCommand(link, request, KindClearEvent, nullptr, &run));
            if (verdict != ReplyVerdict::Answered) return verdict;
            ReportText(link, FormatText("Event %d cleared\n", n));
        }
    }
    // Reached only when every frame was answered, or when there was nothing to send; a failed run
    // never gives this count.
    if (changes.alreadyHeld == 1) ReportText(link, "1 event already as the file has it\n");
    if (changes.alreadyHeld > 1)
        ReportText(link,
                   FormatText("%d events already as the file has them\n", changes.alreadyHeld));
    return ReplyVerdict::Answered;
}

ReplyVerdict ReplaceControllerEvents(ControllerLink& link, const TimerTableImage& wanted,
                                     const std::function<std::string(int event)>& detail) {
    // Opened before the read and held until the return, so the scope opened by the sending nests
    // inside it and both stay one command.
    const CommandScope scope(link);
    ReplyVerdict failure = ReplyVerdict::Bad;
    const std::optional<TimerTableImage> held =
        ReadControllerEvents(link, &failure, AskAgainOnBadReply);
    // Without the controller's table there is nothing to compare with, so this returns before any
    // event is sent or cleared.
    if (!held) return failure;
    return SendEventChanges(link, CompareEvents(*held, wanted, true), wanted, detail);
}
