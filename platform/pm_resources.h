// Resource records: the menu, accelerator table, string and message tables,
// dialog templates and icon that a program module holds as plain data.
#pragma once

#include <span>
#include <string_view>

#include "platform/pm_types.h"

struct MenuItemTemplate {
    USHORT level;           // 0 for the action bar, 1 for a pull-down item, 2 for a cascade item
    std::string_view text;  // '~' marks the mnemonic, '\t' starts the key hint
    USHORT id;
    USHORT style;      // MIS_TEXT, MIS_SUBMENU, MIS_SEPARATOR
    USHORT attribute;  // MIA_DISABLED or 0
};

struct AccelTemplate {
    USHORT flags;  // AF_VIRTUALKEY, or AF_CHAR | AF_CONTROL
    USHORT key;    // a VK_ code, or the lower-case character
    USHORT command;
};

struct StringTemplate {
    ULONG id;
    std::string_view text;
};

enum class ControlClass { Static, PushButton, SpinButton, Slider };

// Positions and sizes are dialog units from the dialog's lower-left corner.
struct ControlTemplate {
    ULONG id;
    ControlClass controlClass;
    std::string_view text;
    LONG x, y, cx, cy;
    ULONG style;
    USHORT sliderIncrements = 0;  // scale 1 increments of a slider
};

struct DialogTemplate {
    ULONG id;
    std::string_view title;
    LONG x, y, cx, cy;
    ULONG style;       // window and frame styles (FS_DLGBORDER, WS_SAVEBITS, ...)
    ULONG frameFlags;  // FCF_TITLEBAR | FCF_SYSMENU, or 0 for a bare box
    std::span<const ControlTemplate> controls;
};

// A 32 x 32 picture in XPM form: a header line, the colour lines, then one row a line.
struct IconTemplate {
    ULONG id;
    std::span<const char* const> xpm;
};

struct ResourceModule {
    std::span<const MenuItemTemplate> menu;       // menu 1
    std::span<const AccelTemplate> accelerators;  // accelerator table 1
    std::span<const StringTemplate> strings;
    std::span<const StringTemplate> messages;
    std::span<const DialogTemplate> dialogs;
    IconTemplate icon;  // icon 1
};

// The program's resources are linked in rather than loaded from the executable:
// start-up names them once, and NULLHANDLE as a module means this one.
void WinSetProgramModule(const ResourceModule* module);
const ResourceModule* WinQueryProgramModule();
