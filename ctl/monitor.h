// mivractl monitor: prints the controller's own reports as they arrive, and
// those any other program read from the line; any number may run at once.
#pragma once

#include <cstdio>

class ControllerLink;

// Reads the link's open port until SIGINT or SIGTERM, one line a report on `out`
// (JSON objects with json). 0 when interrupted, 1 when the port went away or
// `out` could not be written (a full disk, a closed pipe).
int RunMonitor(ControllerLink& link, bool json, std::FILE* out);
