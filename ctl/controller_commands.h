// The mivractl commands that talk to the controller. Each runs the window
// program's own procedure for the command, so it sends the same frames and
// prints the same lines, and returns mivractl's exit status.
#pragma once

#include "ctl/command_line.h"

// Opens the chosen port for the core's exchanges; ExitPortUnavailable (with
// the reason on standard error) when it cannot be opened.
int OpenControllerPort(const CtlArguments& arguments);

int RunDirect(const CtlArguments& arguments);        // on, off, dim
int RunSetBaseHouse(const CtlArguments& arguments);  // set-base-house --yes
int RunQuery(const CtlArguments& arguments);         // time, set-clock, events, base-house
int RunUpload(const CtlArguments& arguments);        // upload FILE
int RunDownload(const CtlArguments& arguments);      // download [--replace] FILE
int RunSunUpdate(const CtlArguments& arguments);     // sun-update [--date DATE] TEXT
