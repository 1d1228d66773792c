// The daily refresh of a text schedule in the controller: the whole schedule
// for that date, its sun words resolved to that date's times, fixed-time
// events included, so the controller ends up holding exactly the text's
// schedule; only the events it does not already hold so are sent, and those
// the text does not set are cleared. mivractl sun-update runs it; a
// program that keeps the controller's port open runs it the same way at the
// time it chooses (the port open and the link reporter set, as for any command).
#pragma once

#include <optional>
#include <string>

#include "link/reply_verdict.h"
#include "sun/location.h"
#include "sun/sun_times.h"

struct SunUpdateRequest {
    std::string textFile;  // a text schedule, as import reads it
    LocalDate date;        // usually LocalToday()
    std::optional<Location> location;
    std::string noLocation = NoLocationText;  // said when there is none
};

struct SunUpdateOutcome {
    // Why the update was refused before the controller was asked (the file
    // cannot be read, a line is wrong, no location, no sun time on that date);
    // empty when it was not.
    std::string error{};
    // Unless refused, how the controller answered: Answered when every changed
    // event was sent and answered (or none needed sending), else how the first
    // exchange that was not ended, its failure reported. The lines go to the
    // link reporter: "Event 4 downloaded: dusk+00:30 is 17:34 on 2026-12-17",
    // "Event 5 downloaded", "Event 9 cleared", then "3 events already as the
    // file has them".
    ReplyVerdict verdict = ReplyVerdict::Answered;
};

SunUpdateOutcome UpdateSunEvents(ControllerLink& link, const SunUpdateRequest& request);
