// The mivractl commands that talk to the controller. Each runs the core's
// procedure for the command, so it sends the same frames and prints the same
// lines as the window program logs (time prints its line without the log's
// empty line after it), and returns mivractl's exit status from how the
// command ended.
#pragma once

#include "ctl/command_line.h"
#include "link/events_reply.h"

// Opens the chosen port for the core's exchanges; ExitPortUnavailable (with
// the reason on standard error) when it cannot be opened.
int OpenControllerPort(const CtlArguments& arguments);

int RunDirect(const CtlArguments& arguments);        // on, off, dim
int RunSetBaseHouse(const CtlArguments& arguments);  // set-base-house --yes
int RunQuery(const CtlArguments& arguments);         // time, set-clock, events, base-house
// upload [--force] FILE: a file holding set events is kept when the controller
// reports none, unless --force.
int RunUpload(const CtlArguments& arguments);
// download [--replace] FILE, with the file's table already read.
int RunDownload(const CtlArguments& arguments, const TimerTableImage& wanted);
int RunSunUpdate(const CtlArguments& arguments);  // sun-update [--date DATE] TEXT
