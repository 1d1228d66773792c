// mivractl monitor: prints the controller's own reports as they arrive.
#pragma once

#include <cstdio>
#include <string>

class SerialPort;

// Why a second monitor of the port is refused: which process monitors it
// already (its command line when it may be read) and what to do.
std::string MonitorTakenText(const std::string& portName, int holder);

// Reads the open port until SIGINT or SIGTERM, one line a report on `out`
// (JSON objects with json). 0 when interrupted, 1 when the port went away or
// `out` could not be written (a full disk, a closed pipe).
int RunMonitor(SerialPort& port, bool json, std::FILE* out);
