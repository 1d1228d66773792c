// Inside the window layer: the help library that a help instance shows. A
// library is a text file of pages in Markdown; each page starts with a line
//     ::: <page name> [<id>...]
// where each id is "main" (the main window) or the number of a dialog template
// (whose F1 brings up the page) or of a menu command. Lines before the first
// page are the library's own notes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm_types.h"

namespace pm {

struct HelpPage {
    std::string name;
    std::vector<ULONG> windows;  // FID_CLIENT for the main window, else dialog or command ids
    std::string markdown;
};

struct HelpLibrary {
    std::filesystem::path path;
    std::vector<HelpPage> pages;

    const HelpPage* page(std::string_view name) const;
    const HelpPage* pageForWindow(ULONG windowId) const;
};

// Fills the library from its text: 0, or HMERR_INVALID_LIB_FILE when the text
// is not a help library (no pages, a bad page line, a name or window used twice).
ULONG parseHelpLibrary(std::string_view text, HelpLibrary& library);
// Reads and parses the file: 0, HMERR_READ_LIB_FILE or HMERR_INVALID_LIB_FILE.
ULONG readHelpLibrary(const std::filesystem::path& file, HelpLibrary& library);

// Where libraries are looked for, in order: beside the executable, the installed
// data folder (as seen from the executable's folder, then at its configured
// path), the current folder; or only the folders a test has set.
std::vector<std::filesystem::path> helpSearchFolders();
// The library of that name in the first folder that has an entry so named,
// whatever the entry is; empty when none has. A name with a folder is taken as is.
std::filesystem::path findHelpLibrary(std::string_view name);

}  // namespace pm
