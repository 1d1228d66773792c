// While the controller is being talked to, the windows go on painting and the
// main window shows how far a long exchange has come.
#pragma once

#include <string>

#include "link/link_wait.h"

// Installs the program link's wait hook for the program's life; start-up does this.
void WatchExchanges();
void StopWatchingExchanges();

// The hook: serves painting while the line is busy, shows progress once the
// command has lasted a while, and ends it all when the command is over.
void WaitWithWindows(const LinkProgress& progress);

// What the main window's progress line says: "Event 12 of 128",
// "Reply from CP290: 120 of 4105 bytes".
std::string ProgressText(const LinkProgress& progress);
