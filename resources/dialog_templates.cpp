// The six dialog templates. Positions and sizes are dialog units from each
// dialog's lower-left corner.
#include "resources/dialog_templates.h"

#include <array>

#include "platform/pm_constants.h"
#include "resources/resource_ids.h"

#ifndef MIVRA_VERSION
#error "the build gives the program's version"
#endif

namespace {

// Describes the program's dialogs as compile-time tables and hands them out through
// DialogTemplates. Each control row gives an id, a class, a text, a position, a size and a style,
// and slider rows add a number of positions. The short names below keep those rows readable and
// give controls of one kind the same style. kDialogs then ties each control table to its dialog
// id, title, size and frame flags.
constexpr ControlClass Static = ControlClass::Static;
constexpr ControlClass Button = ControlClass::PushButton;
constexpr ControlClass Spin = ControlClass::SpinButton;
constexpr ControlClass Slider = ControlClass::Slider;

constexpr ULONG Label = SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE;
constexpr ULONG Centred = SS_TEXT | DT_CENTER | WS_GROUP | WS_VISIBLE;
constexpr ULONG Push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// Read-only, so the user picks a value with the arrows and cannot type one that is not offered.
constexpr ULONG ReadOnlySpin = SPBS_MASTER | SPBS_READONLY | WS_TABSTOP | WS_VISIBLE;
// Snapping keeps the slider arm on one of the SliderPositions marks.
constexpr ULONG DimSlider = SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | SLS_BUTTONSLEFT |
                            SLS_RIBBONSTRIP | WS_TABSTOP | WS_GROUP | WS_VISIBLE;
// Counts both ends: 11 positions make 10 equal steps.
constexpr USHORT SliderPositions = 11;

constexpr ULONG DialogFrame = FS_DLGBORDER | WS_SAVEBITS | WS_CLIPSIBLINGS;
constexpr ULONG TitledFrame = FCF_TITLEBAR | FCF_SYSMENU;

// The array size is written by hand in these tables: a row too many fails to compile, but a row
// too few leaves an empty control at the end, so change the number together with the rows.
// MIVRA_VERSION must be a string literal, because it is joined to "Version " at compile time. The
// OK button spells out its style because Push has neither BS_DEFAULT nor WS_GROUP.
constexpr std::array<ControlTemplate, 4> kProductInfo = {{
    {IDC_STATIC, Static, "Mivra", 10, 65, 180, 8, Centred},
    {IDC_STATIC, Static, "Copyright © 2026 the Mivra developers", 10, 35, 180, 8, Centred},
    {IDC_OK, Button, "OK", 70, 5, 40, 16,
     BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP | WS_VISIBLE},
    {IDC_STATIC_NOID, Static, "Version " MIVRA_VERSION, 60, 50, 80, 8,
     SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE},
}};

// The label ends at x = 60 and its spin button starts at 70 on the same y, so they read as one
// line.
constexpr std::array<ControlTemplate, 4> kBaseHouse = {{
    {IDC_STATIC, Static, "House Code", 10, 90, 50, 8, Label},
    {IDC_OK, Button, "Ok", 20, 5, 40, 14, Push},
    {IDC_CANCEL, Button, "Cancel", 130, 5, 40, 14, Push},
    {IDC_HOUSE, Spin, "", 70, 90, 48, 12, ReadOnlySpin},
}};

// The spin button reaches from x = 70 to 200, which still fits the dialog's width of 208 in
// kDialogs. A wider one would need a wider dialog.
constexpr std::array<ControlTemplate, 4> kCommPort = {{
    {IDC_STATIC, Static, "Comm Port", 10, 45, 50, 8, Label},
    {IDC_OK, Button, "Ok", 20, 5, 40, 14, Push},
    {IDC_CANCEL, Button, "Cancel", 130, 5, 40, 14, Push},
    {IDC_COMMPORT, Spin, "", 70, 45, 130, 12, ReadOnlySpin},  // wide enough for device paths
}};

// Positions count upwards, so a caption has a larger y than its control: the slider covers y = 20
// to 60 and its scale text starts at 60, directly above it. The dots in that text only suggest a
// scale; its width of 120 matches the slider's.
constexpr std::array<ControlTemplate, 10> kDirect = {{
    {IDC_STATIC, Static, "House Code", 10, 115, 50, 8, Label},
    {IDC_STATIC, Static, "Unit Code", 150, 115, 40, 8, Label},
    {IDC_ON, Button, "On", 10, 70, 40, 14, Push},
    {IDC_OFF, Button, "Off", 150, 70, 40, 14, Push},
    {IDC_DIM, Button, "Dim", 150, 35, 40, 15, Push},
    {IDC_SLIDER, Slider, "", 0, 20, 120, 40, DimSlider, SliderPositions},
    {IDC_OK, Button, "Ok", 80, 0, 40, 14, Push},
    {IDC_HOUSE, Spin, "", 10, 95, 48, 12, ReadOnlySpin},
    {IDC_UNIT, Spin, "", 150, 95, 48, 12, ReadOnlySpin},
    {301, Static, "Low . . . . . . . . . . . . . Bright", 10, 60, 120, 8, Label},
}};

// Captions sit 15 units above the start of their spin buttons. For the day, the spin button covers
// y = 20 to 32 and the caption starts at 35, which leaves a gap of 3. The day field ends at x =
// 76, short of the hour field at 90, so it has little room to grow.
constexpr std::array<ControlTemplate, 21> kTimers = {{
    {401, Static, "House Code", 10, 115, 50, 8, Label},
    {402, Static, "Unit Code", 80, 115, 40, 8, Label},
    {405, Static, "Day", 10, 35, 20, 8, Label},
    {407, Static, "Hour", 90, 35, 20, 8, Label},
    {409, Static, "Minute", 150, 35, 30, 8, Label},
    {411, Static, "Function", 150, 65, 40, 8, Label},
    {IDC_SLIDER, Slider, "", 0, 45, 140, 30, DimSlider, SliderPositions},
    {414, Static, "Mode", 160, 90, 20, 8, Label},
    {IDC_OK, Button, "Set", 20, 0, 40, 14, Push},
    {IDC_HOUSE, Spin, "", 10, 100, 48, 12, ReadOnlySpin},
    {IDC_UNIT, Spin, "", 80, 100, 48, 12, ReadOnlySpin},
    {IDC_FUNCTION, Spin, "", 150, 50, 48, 12, ReadOnlySpin},
    {IDC_MODE, Spin, "", 150, 75, 48, 12, ReadOnlySpin},
    {IDC_DAY, Spin, "", 10, 20, 66, 12, ReadOnlySpin},  // wide enough for "Wednesday"
    {IDC_HOUR, Spin, "", 90, 20, 48, 12, ReadOnlySpin},
    {IDC_MINUTE, Spin, "", 150, 20, 48, 12, ReadOnlySpin},
    {311, Static, "Dim .  . . . . . . . . . . . . . . Bright", 10, 80, 130, 8, Label},
    {IDC_EVENTNUMBER, Spin, "", 150, 100, 48, 12, ReadOnlySpin},
    {313, Static, "Event  Number", 150, 115, 60, 8, Label},
    {IDC_CLEAR, Button, "Clear", 160, 0, 40, 14, Push},
    {IDC_CANCEL, Button, "Cancel", 90, 0, 40, 14, Push},
}};

// Same layout as kTimers apart from two buttons: IDC_CANCEL reads "Quit" and stands at x = 160,
// and IDC_CLEAR stands at 90, the reverse of kTimers. A change to the shared fields has to be made
// in both tables to keep the dialogs alike.
constexpr std::array<ControlTemplate, 21> kEditTimers = {{
    {401, Static, "House Code", 10, 115, 50, 8, Label},
    {402, Static, "Unit Code", 80, 115, 40, 8, Label},
    {405, Static, "Day", 10, 35, 20, 8, Label},
    {407, Static, "Hour", 90, 35, 20, 8, Label},
    {409, Static, "Minute", 150, 35, 30, 8, Label},
    {411, Static, "Function", 150, 65, 40, 8, Label},
    {IDC_SLIDER, Slider, "", 0, 45, 140, 30, DimSlider, SliderPositions},
    {414, Static, "Mode", 160, 90, 20, 8, Label},
    {IDC_OK, Button, "Set", 20, 0, 40, 14, Push},
    {IDC_HOUSE, Spin, "", 10, 100, 48, 12, ReadOnlySpin},
    {IDC_UNIT, Spin, "", 80, 100, 48, 12, ReadOnlySpin},
    {IDC_FUNCTION, Spin, "", 150, 50, 48, 12, ReadOnlySpin},
    {IDC_MODE, Spin, "", 150, 75, 48, 12, ReadOnlySpin},
    {IDC_DAY, Spin, "", 10, 20, 66, 12, ReadOnlySpin},  // wide enough for "Wednesday"
    {IDC_HOUR, Spin, "", 90, 20, 48, 12, ReadOnlySpin},
    {IDC_MINUTE, Spin, "", 150, 20, 48, 12, ReadOnlySpin},
    {311, Static, "Dim .  . . . . . . . . . . . . . . Bright", 10, 80, 130, 8, Label},
    {IDC_EVENTNUMBER, Spin, "", 150, 100, 48, 12, ReadOnlySpin},
    {313, Static, "Event  Number", 150, 115, 60, 8, Label},
    {IDC_CANCEL, Button, "Quit", 160, 0, 40, 14, Push},
    {IDC_CLEAR, Button, "Clear", 90, 0, 40, 14, Push},
}};

// The numbers are x, y, width and height, and controls must fit inside that size: in the 218 by
// 129 dialogs the rightmost spin buttons end at 150 + 48 = 198. The product information dialog
// passes 0 where the others pass TitledFrame, so it asks for neither title bar nor system menu.
constexpr std::array<DialogTemplate, 6> kDialogs = {{
    {DLG_PRODUCTINFO, "Product Information", 30, 30, 200, 88, DialogFrame, 0, kProductInfo},
    {DLG_BASEHOUSE, "Set Base Housecode and Comm Port", 12, 6, 208, 119, DialogFrame, TitledFrame,
     kBaseHouse},
    {DLG_COMMPORT, "Set Communications Port", 10, 5, 208, 119, DialogFrame, TitledFrame, kCommPort},
    {DLG_DIRECT, "Direct Actions", 12, 6, 218, 129, DialogFrame, TitledFrame, kDirect},
    {DLG_TIMERS, "Timers", 12, 6, 218, 129, DialogFrame, TitledFrame, kTimers},
    {DLG_EDITTIMERS, "Edit Timers", 12, 6, 218, 129, DialogFrame, TitledFrame, kEditTimers},
}};

}  // namespace

// The span refers to constant data with static lifetime, so callers may keep it and have nothing
// to free.
std::span<const DialogTemplate> DialogTemplates() {
    return kDialogs;
}
