// The activity log: every report the program makes is a text appended to the
// file "mivra.log" (or kept in memory when that file cannot be written), and
// the main window shows it one row per line.
#pragma once

#include <string>
#include <string_view>

#include "platform/pm_types.h"

inline constexpr const char* LogFileName = "mivra.log";

// Creates or empties the log file of the window's record; when it cannot be
// written, the log starts in memory with the line that says why.
void OpenActivityLog(HWND client);
// Appends one text to the log; a text ending in a newline counts as a line.
// While the view shows the last line it follows, so the newest stays in sight.
void AppendLog(HWND client, std::string_view text);
// Draws the log from the scroll bar's position down; WM_PAINT's work.
MRESULT PaintLog(HWND client);
