// Where mivractl sends the texts the core reports, by the kind each is reported
// as: the lines the window program would log go to standard output, the
// failures (the controller did not answer as expected, the port could not be
// used) to standard error. The exit status comes from each command's outcome,
// never from these texts.
#pragma once

// What to check when the controller did not answer at all, on the line after
// "No reply from CP290".
inline constexpr const char* NoReplyHint =
    "Check that the CP290 has power, that its cable is connected with CTS wired, and that "
    "--port names its port.\n";

class ControllerLink;

// Points the link's reporter at mivractl's own output.
void UseCtlReporter(ControllerLink& link);
