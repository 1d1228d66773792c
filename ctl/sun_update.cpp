/*
 * Brings the controller's sun-timed events up to one date: the text schedule is turned into a
 * timer table, compared with the table read from the controller, and the changes are sent. The
 * work that needs no controller comes first, so an unreadable file, a wrong line or a schedule
 * without sun words returns before any exchange. The outcome carries error text for a failure in
 * the file, or a verdict once the line has been used.
 */
#include "ctl/sun_update.h"

#include <cstdio>
#include <vector>

#include "ctl/text_lines.h"
#include "ctl/timer_file_io.h"
#include "ctl/timer_text.h"
#include "link/line_command.h"
#include "link/link_reporter.h"
#include "schedule/upload_download.h"
#include "sun/event_changes.h"

namespace {

// Both numbers are padded to two digits: hour 7 and minute 5 give "07:05".
std::string ClockText(const TimerFrame& frame) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", frame.event.hour, frame.event.minute);
    return text;
}

}  // namespace

SunUpdateOutcome UpdateSunEvents(const SunUpdateRequest& request) {
    std::string text;
    if (std::string error = ReadTextFile(request.textFile, text); !error.empty())
        return {.error = error};
    const TimerTextImport schedule =
        ImportTimerText(text, SunTimesFor{request.location, request.noLocation, request.date});
    if (!schedule.table) return {.error = request.textFile + ": " + ErrorText(schedule.error)};
    if (schedule.sunWords.empty()) {
        ReportText(request.textFile + " has no sun times: nothing to send\n");
        return {};
    }
    std::vector<int> sunEvents;
    for (const auto& [event, words] : schedule.sunWords) sunEvents.push_back(event);
    // One command on the line, from the look at the table to the last event sent.
    const LineCommand command;
    // Starts as Bad, so a read that gives no table and leaves this untouched still returns a
    // failing verdict.
    ReplyVerdict failure = ReplyVerdict::Bad;
    const std::optional<TimerTableImage> held = ReadControllerEvents(&failure, AskAgainOnBadReply);
    if (!held) return {.verdict = failure};
    const TimerTableImage& wanted = *schedule.table;
    const EventChanges changes = CompareEvents(*held, wanted, false, sunEvents);
    // at() throws for an event without sun words, so the changes must name no event outside
    // sunEvents.
    const auto detail = [&](int event) {
        return SunTimeText(schedule.sunWords.at(event)) + " is " +
               ClockText(wanted[static_cast<std::size_t>(event)]) + " on " +
               LocalDateText(request.date);
    };
    return {.verdict = SendEventChanges(changes, wanted, detail)};
}
