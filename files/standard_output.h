// A program's last step: what it printed has really been written. A full disk,
// /dev/full or a closed standard output often shows only at the last flush, and
// a script must never take an empty or cut output for a result.
#pragma once

#include <string_view>

// Flushes standard output. Returns `status` when everything was written; else
// says "<program>: cannot write standard output: <reason>" on standard error
// and returns `status`, or 1 when that was 0.
int CheckStandardOutput(std::string_view program, int status);
