// The mivractl commands that talk to the controller, on the same core as the
// window program. set-clock, base-house, upload and download run the core
// procedures of its menu commands (Set Clock, Query > CP290, Upload, Download),
// so they send the same frames and print the lines it logs; upload then writes
// the table to its file, and events runs Query > Events' procedure with the
// days named as show names them. time, on, off, dim and set-base-house build
// here the frame that Query > Time, the Direct Actions dialog and Set Base
// House Code send, and print what those log (time its line alone, without the
// empty line after it). download --replace sends only the events the
// controller does not hold as the file has them and clears those the file does
// not set; sun-update does the same with the text's schedule for the day, its
// sun times resolved to that date. Each
// returns mivractl's exit status from how the command ended, never from a text.
#pragma once

#include "ctl/command_line.h"
#include "link/controller_link.h"
#include "link/events_reply.h"

// Points the link's reports at mivractl's output and opens the chosen port
// for the core's exchanges; ExitPortUnavailable (with
// the reason on standard error) when it cannot be opened.
int OpenControllerPort(ControllerLink& link, const CtlArguments& arguments);

int RunDirect(ControllerLink& link, const CtlArguments& arguments);        // on, off, dim
int RunSetBaseHouse(ControllerLink& link, const CtlArguments& arguments);  // set-base-house --yes
int RunQuery(ControllerLink& link,
             const CtlArguments& arguments);  // time, set-clock, events, base-house
// upload [--force] FILE: a file holding set events is kept when the controller
// reports none, unless --force.
int RunUpload(ControllerLink& link, const CtlArguments& arguments);
// download [--replace] FILE, with the file's table already read.
int RunDownload(ControllerLink& link, const CtlArguments& arguments, const TimerTableImage& wanted);
int RunSunUpdate(ControllerLink& link,
                 const CtlArguments& arguments);  // sun-update [--date DATE] TEXT
