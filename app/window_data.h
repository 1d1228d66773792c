// The main client window's record and the program-wide handles and title.
#pragma once

#include <string>

#include "log/log_lines.h"
#include "platform/pm_program_handles.h"
#include "platform/pm_types.h"
#include "schedule/timer_files.h"

struct WindowData {
    LONG linesPerPage = 0;      // whole rows that fit; set by every paint
    LogLines log;               // the activity log, "mivra.log", and where its rows start
    FileStream timerFile;       // the current timer file, or none
    std::string timerFileName;  // "untitled.tmr" at start
    // The scroll bar's last position: every complete row the view can draw
    // (LogRowCount), so that the last one can always be brought into sight. A
    // text ending in an empty line, as the clock's report does, adds two; one
    // without a final newline adds none until a later text ends its line.
    LONG lineCount = 0;
    bool newLinesBelow = false;  // the status line says new lines lie below the view
};

// The record that the main client window keeps in its window words.
WindowData* WindowDataOf(HWND client);
// The frame's vertical scroll bar, whose position is the log line at the top.
HWND ScrollBarOf(HWND client);

// The timer file name that the title bar shows.
extern std::string TitleFileName;

// Sets the frame's title: the program title, " - " and TitleFileName.
void UpdateTitle(HWND frame);
