// Test hooks of the help manager: where it looks for help libraries, and what
// a help instance holds and shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pm_types.h"

// While set (not empty), help libraries are searched for in these folders only,
// in this order, instead of beside the executable, the installed data folder and
// the current folder. An empty list restores the usual search.
void PmSetHelpSearchFolders(std::vector<std::string> folders);
// The folders searched now, in order.
std::vector<std::string> PmHelpSearchFolders();

struct HelpPageInfo {
    std::string name;
    std::string title;               // the page's first heading
    std::vector<ULONG> windows;      // dialog or command ids; FID_CLIENT for the main window
    std::vector<std::string> links;  // targets of the page's links, as written
};
// The pages of the library that a help instance opened; empty for anything else.
std::vector<HelpPageInfo> PmHelpPages(HWND helpInstance);
// The full path of the library the instance opened.
std::string PmHelpLibraryPath(HWND helpInstance);
// The page the help window shows, or "" while the window is hidden.
std::string PmHelpShownPage(HWND helpInstance);
// The shown page's text as the help window renders it (plain text, no markup).
std::string PmHelpShownText(HWND helpInstance);
// Follows a link of the shown page as a click would; false when the help window
// is hidden or the link leads to no page of the library.
bool PmHelpFollowLink(HWND helpInstance, std::string_view target);
