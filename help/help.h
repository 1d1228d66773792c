// Help for the program's windows, product information, and message-table boxes.
#pragma once

#include "platform/pm_types.h"

extern HWND HelpInstance;
extern bool HelpEnabled;

// Creates the help instance for the main frame window; a failure is said and help stays off.
void StartHelp();
void ShowHelpIndex();    // Help > Help index
void ShowUsingHelp();    // Help > Using help
void ShowProductInfo();  // Help > Product information

MRESULT ProductInfoDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Shows message id of the message table in a box; an id with no text only sounds
// the alarm and gives 0xFFFF.
ULONG ShowMessage(HWND owner, ULONG messageId, ULONG style, bool alarm);
