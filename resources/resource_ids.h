// Identifiers of the program's menu commands, dialogs, controls and texts.
#pragma once

#include "platform/pm_types.h"

inline constexpr ULONG ID_RESOURCE = 1;  // menu, accelerator table and icon

// Menu and accelerator commands.
inline constexpr USHORT IDM_FILE = 1000;
inline constexpr USHORT IDM_OPEN = 1100;
inline constexpr USHORT IDM_SAVE = 1200;
inline constexpr USHORT IDM_SAVEAS = 1300;
inline constexpr USHORT IDM_EXIT = 1400;
inline constexpr USHORT IDM_SETTINGS = 2000;
// Numbers don't follow the order on screen: the menu lists the communication port, 2200, before
// the base house code, 2100.
inline constexpr USHORT IDM_SETBASEHOUSE = 2100;
inline constexpr USHORT IDM_SETCOMMPORT = 2200;
inline constexpr USHORT IDM_SETCLOCK = 2300;
inline constexpr USHORT IDM_ACTIONS = 3000;
inline constexpr USHORT IDM_DIRECT = 3100;
inline constexpr USHORT IDM_EVENTS = 3200;
inline constexpr USHORT IDM_QUERY = 4000;
inline constexpr USHORT IDM_QUERYTIME = 4100;
inline constexpr USHORT IDM_QUERYEVENTS = 4200;
inline constexpr USHORT IDM_QUERYBASE = 4300;
// 4310 and 4320 are the items of the submenu that 4300 opens, one level below the other Query
// items.
inline constexpr USHORT IDM_QUERYCP290 = 4310;
inline constexpr USHORT IDM_QUERYPROFILE = 4320;
inline constexpr USHORT IDM_TIMERS = 5000;
inline constexpr USHORT IDM_UPLOAD = 5100;
inline constexpr USHORT IDM_DOWNLOAD = 5200;
inline constexpr USHORT IDM_EDITTIMERS = 5300;
inline constexpr USHORT IDM_HELP = 9000;
inline constexpr USHORT IDM_USINGHELP = 9100;
inline constexpr USHORT IDM_HELPINDEX = 9300;
inline constexpr USHORT IDM_PRODUCTINFO = 9400;
// Both separators in the menu share this id, the largest a USHORT holds, so it can't single out
// one of them.
inline constexpr USHORT IDM_SEPARATOR = 65535;
// Page Up and F7, Page Down and F8: accelerator commands that no handler takes.
inline constexpr USHORT IDM_KEY_PAGEUP = 3;
inline constexpr USHORT IDM_KEY_PAGEDOWN = 4;

// Dialog templates.
inline constexpr ULONG DLG_PRODUCTINFO = 911;
// The dialogs from here on have the number of a menu command: 2100 is also IDM_SETBASEHOUSE, and
// 3200 is IDM_EVENTS although this dialog's name says timers. The constants are separate, so
// changing one leaves its twin behind.
inline constexpr ULONG DLG_BASEHOUSE = 2100;
inline constexpr ULONG DLG_COMMPORT = 2200;
inline constexpr ULONG DLG_DIRECT = 3100;
inline constexpr ULONG DLG_TIMERS = 3200;
inline constexpr ULONG DLG_EDITTIMERS = 5300;

// Dialog controls.
inline constexpr ULONG IDC_OK = 1;
// Equals Presentation Manager's own DID_CANCEL, the name under which EditTimersDialog handles its
// Quit command, so the value has to stay 2.
inline constexpr ULONG IDC_CANCEL = 2;
inline constexpr ULONG IDC_OFF = 3;
inline constexpr ULONG IDC_DIM = 5;
inline constexpr ULONG IDC_HOUSE = 10;
inline constexpr ULONG IDC_ON = 20;
inline constexpr ULONG IDC_COMMPORT = 202;
inline constexpr ULONG IDC_UNIT = 302;
inline constexpr ULONG IDC_SLIDER = 304;
inline constexpr ULONG IDC_EVENTNUMBER = 312;
inline constexpr ULONG IDC_CLEAR = 315;
inline constexpr ULONG IDC_DAY = 406;
inline constexpr ULONG IDC_HOUR = 408;
inline constexpr ULONG IDC_FUNCTION = 412;
inline constexpr ULONG IDC_MODE = 415;
inline constexpr ULONG IDC_MINUTE = 420;
inline constexpr ULONG IDC_STATIC = 999;
// Control ids travel in 16-bit halves of message parameters, as SHORT1FROMMP in EditTimersDialog
// shows. 65535 is the highest that fits, though the type here is wider.
inline constexpr ULONG IDC_STATIC_NOID = 65535;

// String table.
inline constexpr ULONG IDS_TITLE = 22;
inline constexpr ULONG IDS_HELPLIBRARY = 23;
inline constexpr ULONG IDS_HELPTITLE = 24;
inline constexpr ULONG IDS_SEPARATOR = 25;

// Message table.
inline constexpr ULONG IDMSG_STRINGMISSING = 31;  // no text: the alarm alone
// Each id with a text needs its row in kMessages, just as the IDS_ ids need theirs in kStrings.
inline constexpr ULONG IDMSG_HELPLOADFAILED = 32;
inline constexpr ULONG IDMSG_HELPDISPLAYFAILED = 33;
