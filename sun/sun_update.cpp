/*
 * Turns a text schedule and a date into a full event table, then hands it to
 * ReplaceControllerEvents with a callback that words the sun-timed events; a file or schedule
 * error returns before the link is used.
 */
#include "sun/sun_update.h"

#include <cstdio>

#include "files/text_lines.h"
#include "schedule/timer_file_io.h"
#include "sun/event_changes.h"
#include "sun/timer_text.h"

namespace {

std::string ClockText(const TimerFrame& frame) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", frame.event.hour, frame.event.minute);
    return text;
}

}  // namespace

SunUpdateOutcome UpdateSunEvents(ControllerLink& link, const SunUpdateRequest& request) {
    std::string text;
    if (std::string error = ReadTextFile(request.textFile, text); !error.empty())
        return {.error = error};
    const TimerTextImport schedule =
        ImportTimerText(text, SunTimesFor{request.location, request.noLocation, request.date});
    if (!schedule.table) return {.error = request.textFile + ": " + ErrorText(schedule.error)};
    // The whole day's schedule, fixed times included: an event the controller
    // lost, or that another program changed, is put back.
    const TimerTableImage& wanted = *schedule.table;
    // The event number is both the key in sunWords and the index into the table; an event without
    // sun words gets an empty detail. The captures are references to locals, so the callback must
    // not outlive this call.
    const auto detail = [&](int event) -> std::string {
        const auto words = schedule.sunWords.find(event);
        if (words == schedule.sunWords.end()) return "";
        return SunTimeText(words->second) + " is " +
               ClockText(wanted[static_cast<std::size_t>(event)]) + " on " +
               LocalDateText(request.date);
    };
    return {.verdict = ReplaceControllerEvents(link, wanted, detail)};
}
