// The activity log: every report the program makes is a text appended to the
// file "mivra.log" (or kept in memory when that file cannot be written), and
// the main window shows it one row per line.
#pragma once

#include <string>
#include <string_view>

#include "platform/pm_types.h"

inline constexpr const char* LogFileName = "mivra.log";
// The status line's word while new lines lie below the view's last row.
inline constexpr const char* NewLinesBelowNote = "New lines below";

// Creates or empties the log file of the window's record; when it cannot be
// written, the log starts in memory with the line that says why.
void OpenActivityLog(HWND client);
// Appends one text to the log; a text ending in a newline counts as a line.
// The view stays where it is; a line that comes below its last row is said in
// the status line until a paint shows the last row.
void AppendLog(HWND client, std::string_view text);
// Draws the log from the scroll bar's position down; WM_PAINT's work.
MRESULT PaintLog(HWND client);
