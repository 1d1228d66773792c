// The activity log: every report the program makes is a text appended to the
// file "mivra.log", and the main window shows that file one row per line.
#pragma once

#include <string>
#include <string_view>

#include "platform/pm_types.h"

inline constexpr const char* LogFileName = "mivra.log";

// Appends one text to the log; a text ending in a newline counts as a line.
void AppendLog(HWND client, std::string_view text);
// Draws the log from the scroll bar's position down; WM_PAINT's work.
MRESULT PaintLog(HWND client);

// printf-style formatting into a string of whatever length the text needs.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
