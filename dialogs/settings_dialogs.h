// Choosing the base house code (template 2100) and the serial port (template 2200),
// with the main window's steps around each dialog.
#pragma once

#include <string>

#include "link/controller_link.h"
#include "platform/pm_types.h"
#include "settings/pm_profile.h"

// The base house dialog's create parameter: the setting it changes once the
// controller took the letter, and the link it sends the letter through.
struct BaseHouseInHand {
    std::string* baseHouse = nullptr;
    ControllerLink* link = nullptr;
};

// The base house dialog is given a BaseHouseInHand; the port dialog the
// setting it shows and, on Ok, changes (a std::string).
MRESULT BaseHouseDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CommPortDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Settings > Set Base House Code: the dialog, then, when the controller took the
// letter, the report and the profile write.
void SetBaseHouseCode(HWND client, ControllerLink& link, std::string& baseHouse, HINI profile);
// Settings > Set Communication port: close the port, the dialog, report, store, reopen.
void SetCommPort(HWND client, ControllerLink& link, std::string& baseComm, HINI profile);
