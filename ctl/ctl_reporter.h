// Where mivractl sends the texts the core reports: the lines the window program
// would log go to standard output, the texts that say the controller did not
// answer as expected go to standard error, and the worst of those is kept for
// the exit status.
#pragma once

#include <string_view>

// What to check when the controller did not answer at all, on the line after
// "No reply from CP290".
inline constexpr const char* NoReplyHint =
    "Check that the CP290 has power, that its cable is connected with CTS wired, and that "
    "--port names its port.\n";

// Points the link reporter at mivractl's own output.
void UseCtlReporter();

// ExitDone while every exchange was answered as expected, else the status of the
// worst failure reported so far.
int ReportedExitStatus();

// Whether a reported text says the controller did not answer as expected.
bool IsFailureText(std::string_view text);
