// The program's life: start-up, the message loop with its quit question, teardown.
#pragma once

// Runs the whole program; always returns 0.
int RunMivra();

// Everything before the message loop: settings, the main window, help.
void StartUp();
// Everything after it: the profile closed, the windows destroyed, the port closed.
void TearDown();

// The message loop: returns once WM_QUIT arrives and the user does not keep the
// program running because of unsaved events.
void RunMessageLoop();
