// mivra-mqtt's log: one line per event on standard error. Under systemd the
// journal takes each line with its priority ("<4>" before a warning); on a
// terminal or in a file the line says "mivra-mqtt: warning: ..." instead.
#pragma once

#include <string_view>

enum class LogLevel { Error, Warning, Info, Debug };

void LogLine(LogLevel level, std::string_view text);
// Whether Debug lines (the MQTT traffic) are written.
void SetLogVerbose(bool verbose);
bool LogVerbose();
