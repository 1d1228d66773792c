// The current timer file as the main window keeps it, and the File menu's
// Open, Save and Save As with their file dialog and the title bar.
#pragma once

#include <optional>
#include <string>

#include "app/window_data.h"
#include "platform/pm_types.h"

// Main window creation: "untitled.tmr" becomes current; an existing one is read
// into the table, a missing one is created empty.
void InitTimerFile(WindowData& data);
// Main window destruction: the current stream is closed.
void CloseTimerFile(WindowData& data);

// The one file dialog of Open and Save As, with the same title, options and
// initial name "*.tmr": the chosen full path, or nothing.
std::optional<std::string> RunTimerFileDialog(HWND client);

void OpenTimerFile(HWND client);    // File > Open
void SaveTimerFile(HWND client);    // File > Save
void SaveTimerFileAs(HWND client);  // File > SaveAs
