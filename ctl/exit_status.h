// mivractl's exit status, for scripts to act on.
#pragma once

inline constexpr int ExitDone = 0;
inline constexpr int ExitNotAnswered = 1;      // no, an incomplete or a bad reply; a file failed
inline constexpr int ExitUsage = 2;            // a wrong command line
inline constexpr int ExitPortUnavailable = 3;  // the port cannot be opened
