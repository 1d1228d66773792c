// Menu 1, accelerator table 1, and the string and message tables.
#include "resources/menu_resources.h"

#include <array>

#include "platform/pm_constants.h"
#include "resources/resource_ids.h"

namespace {

constexpr USHORT Text = MIS_TEXT;
// Both style bits together: the item carries text and opens a submenu, formed by the deeper rows
// that follow it.
constexpr USHORT Sub = MIS_TEXT | MIS_SUBMENU;

// The first number of a row is its depth, and order does the rest: a row belongs to the nearest
// row above it with a smaller depth. CP290, at depth 2, hangs under "Base house & comm port" at
// depth 1, which hangs under Query at depth 0, so moving a row can change its parent. A tilde
// marks the mnemonic letter. The "F3" after the tab is only shown; the key itself works through
// kAccelerators.
constexpr std::array<MenuItemTemplate, 28> kMenu = {{
    {0, "File", IDM_FILE, Sub, 0},
    {1, "~Open", IDM_OPEN, Text, 0},
    {1, "~Save", IDM_SAVE, Text, 0},
    {1, "SaveAs", IDM_SAVEAS, Text, 0},
    {1, "", IDM_SEPARATOR, MIS_SEPARATOR, MIA_DISABLED},
    {1, "E~xit\tF3", IDM_EXIT, Text, 0},
    {0, "Settings", IDM_SETTINGS, Sub, 0},
    {1, "Set Communication port", IDM_SETCOMMPORT, Text, 0},
    {1, "Set Base House Code", IDM_SETBASEHOUSE, Text, 0},
    {1, "Set Clock", IDM_SETCLOCK, Text, 0},
    {0, "Query", IDM_QUERY, Sub, 0},
    {1, "Time", IDM_QUERYTIME, Text, 0},
    {1, "Events", IDM_QUERYEVENTS, Text, 0},
    {1, "Base house & comm port", IDM_QUERYBASE, Sub, 0},
    {2, "CP290", IDM_QUERYCP290, Text, 0},
    {2, "Profile", IDM_QUERYPROFILE, Text, 0},
    {0, "Actions", IDM_ACTIONS, Sub, 0},
    {1, "Di~rect", IDM_DIRECT, Text, 0},
    {1, "E~vents", IDM_EVENTS, Text, 0},
    {0, "Timers", IDM_TIMERS, Sub, 0},
    {1, "~Upload from CP290", IDM_UPLOAD, Text, 0},
    {1, "~Download to CP290", IDM_DOWNLOAD, Text, 0},
    {1, "~Edit", IDM_EDITTIMERS, Text, 0},
    {0, "~Help", IDM_HELP, Sub, 0},
    {1, "Help index", IDM_HELPINDEX, Text, 0},
    {1, "Using help", IDM_USINGHELP, Text, 0},
    {1, "", IDM_SEPARATOR, MIS_SEPARATOR, MIA_DISABLED},
    {1, "Product information", IDM_PRODUCTINFO, Text, 0},
}};

constexpr USHORT Ctrl = AF_CHAR | AF_CONTROL;

// Several keys may send one command: F3 and Ctrl+x both send IDM_EXIT, so a handler can't tell
// them apart by the id. Ctrl+h sends IDM_HELP, the id of the Help submenu itself and not of an
// item in it.
constexpr std::array<AccelTemplate, 14> kAccelerators = {{
    {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
    {AF_VIRTUALKEY, VK_F7, IDM_KEY_PAGEUP},
    {AF_VIRTUALKEY, VK_PAGEUP, IDM_KEY_PAGEUP},
    {AF_VIRTUALKEY, VK_F8, IDM_KEY_PAGEDOWN},
    {AF_VIRTUALKEY, VK_PAGEDOWN, IDM_KEY_PAGEDOWN},
    {Ctrl, 'd', IDM_DOWNLOAD},
    {Ctrl, 'e', IDM_EDITTIMERS},
    {Ctrl, 'h', IDM_HELP},
    {Ctrl, 'o', IDM_OPEN},
    {Ctrl, 'r', IDM_DIRECT},
    {Ctrl, 's', IDM_SAVE},
    {Ctrl, 'u', IDM_UPLOAD},
    {Ctrl, 'v', IDM_EVENTS},
    {Ctrl, 'x', IDM_EXIT},
}};

constexpr std::array<StringTemplate, 4> kStrings = {{
    {IDS_TITLE, "Mivra"},
    {IDS_HELPLIBRARY, "mivra.hlp"},
    {IDS_HELPTITLE, "Mivra Help"},
    {IDS_SEPARATOR, " - "},
}};

// IDMSG_STRINGMISSING has no row here, so a search of this table for it finds nothing.
constexpr std::array<StringTemplate, 2> kMessages = {{
    {IDMSG_HELPLOADFAILED, "Failed to load help manager."},
    {IDMSG_HELPDISPLAYFAILED, "Failed to display help panel."},
}};

}  // namespace

// The view stays valid for the whole run, as the array behind it has static storage.
std::span<const MenuItemTemplate> MenuTemplate() {
    return kMenu;
}
std::span<const AccelTemplate> AcceleratorTemplate() {
    return kAccelerators;
}
std::span<const StringTemplate> StringTable() {
    return kStrings;
}
std::span<const StringTemplate> MessageTable() {
    return kMessages;
}
