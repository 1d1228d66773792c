// Where mivractl sends the texts the core reports: the lines the window program
// would log go to standard output, the texts that say the controller did not
// answer as expected go to standard error. The exit status comes from each
// command's outcome, never from these texts.
#pragma once

#include <string_view>

// What to check when the controller did not answer at all, on the line after
// "No reply from CP290".
inline constexpr const char* NoReplyHint =
    "Check that the CP290 has power, that its cable is connected with CTS wired, and that "
    "--port names its port.\n";

// Points the link reporter at mivractl's own output.
void UseCtlReporter();

// Whether a reported text says the controller did not answer as expected, so
// that it goes to standard error.
bool IsFailureText(std::string_view text);
