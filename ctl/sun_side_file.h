// The sun words of a timer file's events, kept beside it in FILE.sun (for
// week.tmr, week.tmr.sun): the .tmr holds only the times they came to on one
// date, in the window program's records, so export can write the words back.
// Each line ends with the record its event had when the words were written:
//   Event 4 dusk+00:30 not-before 17:00 record FFFF...
// The words speak for that record only. Anything that writes the .tmr alone
// (upload, the window program's Save) may change the event, and words whose
// event changed are no longer used.
#pragma once

#include <string>

#include "sun/timer_text.h"

std::string SunSideFilePath(const std::string& timerFile);

// The words of FILE.sun whose events in `table` (the timer file as read) still
// hold the record the words were written for; none, and no error, when there
// is no such file. A line of an older FILE.sun, which names no record, is read
// but not used. Empty string, or why it could not be read.
std::string ReadSunSideFile(const std::string& timerFile, const TimerTableImage& table,
                            SunWordsByEvent& words);

// Writes FILE.sun whole, each event's words with its record in `table` (the
// timer file as written), or removes it when no event follows the sun, so an
// old one never speaks for a new schedule. Empty string, or why not.
std::string WriteSunSideFile(const std::string& timerFile, const TimerTableImage& table,
                             const SunWordsByEvent& words);
