// The program's life: start-up, the message loop with its quit question, teardown.
#pragma once

#include <string_view>

// Runs the whole program, in the desktop session when there is one (as the
// client sessionId when the session started it); always returns 0.
int RunMivra(std::string_view sessionId);

// Everything before the message loop: settings, the main window, help.
void StartUp();
// Everything after it: the profile closed, the windows destroyed, the port closed.
void TearDown();

// The message loop: returns once WM_QUIT arrives and the user does not keep the
// program running because of unsaved events.
void RunMessageLoop();
