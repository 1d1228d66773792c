// The sun words of a timer file's events, kept beside it in FILE.sun (for
// week.tmr, week.tmr.sun): the .tmr holds only the times they came to on one
// date, in the window program's records, so export can write the words back.
//   Event 4 dusk+00:30 not-before 17:00
#pragma once

#include <string>

#include "ctl/timer_text.h"

std::string SunSideFilePath(const std::string& timerFile);

// The words of FILE.sun; none, and no error, when there is no such file.
// Empty string, or why it could not be read.
std::string ReadSunSideFile(const std::string& timerFile, SunWordsByEvent& words);

// Writes FILE.sun whole, or removes it when no event follows the sun, so an
// old one never speaks for a new schedule. Empty string, or why not.
std::string WriteSunSideFile(const std::string& timerFile, const SunWordsByEvent& words);
