// Where mivractl sends the texts the core reports: the lines the window program
// would log go to standard output, the texts that say the controller did not
// answer as expected go to standard error, and the worst of those is kept for
// the exit status.
#pragma once

#include <string_view>

// Points the link reporter at mivractl's own output.
void UseCtlReporter();

// ExitDone while every exchange was answered as expected, else the status of the
// worst failure reported so far.
int ReportedExitStatus();

// Whether a reported text says the controller did not answer as expected.
bool IsFailureText(std::string_view text);
