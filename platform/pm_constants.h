// Message numbers, notification codes and style flags of the window layer.
// The values are the layer's own; code only ever uses the names.
#pragma once

#include "platform/pm_types.h"

// Window messages.
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_VSCROLL = 0x0031;
constexpr ULONG WM_INITDLG = 0x003B;
constexpr ULONG WM_HELP = 0x0022;

// Scroll bar messages. Positions, ranges and thumb sizes are full 32-bit values:
//   SBM_SETPOS        mp1 = MPFROMLONG(position)
//   SBM_QUERYPOS      result LONG position
//   SBM_SETSCROLLBAR  mp1 = MPFROMLONG(position), mp2 = MPFROM2LONG(first, last)
//   SBM_SETTHUMBSIZE  mp1 = MPFROM2LONG(visible, total)
//   SBM_QUERYRANGE    result MPFROM2LONG(first, last)
constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;
constexpr ULONG SBM_SETPOS = 0x01A1;
constexpr ULONG SBM_QUERYPOS = 0x01A2;
constexpr ULONG SBM_QUERYRANGE = 0x01A3;
constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;

// WM_VSCROLL: mp1 = MPFROMSHORT(scroll bar id), mp2 = MPFROMSCROLL(position, command).
constexpr USHORT SB_LINEUP = 1;
constexpr USHORT SB_LINEDOWN = 2;
constexpr USHORT SB_PAGEUP = 3;
constexpr USHORT SB_PAGEDOWN = 4;
constexpr USHORT SB_SLIDERTRACK = 5;
constexpr USHORT SB_SLIDERPOSITION = 6;
constexpr USHORT SB_ENDSCROLL = 7;

// WM_COMMAND: mp1 = MPFROMSHORT(command id), mp2 = MPFROM2SHORT(source, 0).
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_OTHER = 0;

// Dialog results and standard ids.
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;
constexpr ULONG DID_FILE_DIALOG = 256;  // the standard file dialog's window id

// Spin buttons.
//   SPBM_SETARRAY        mp1 = MPFROMP(const char* const* items), mp2 = MPFROMLONG(count)
//   SPBM_SETLIMITS       mp1 = MPFROMLONG(upper), mp2 = MPFROMLONG(lower)
//   SPBM_SETCURRENTVALUE mp1 = MPFROMLONG(value, or item index for a text array)
//   SPBM_QUERYVALUE      mp1 = MPFROMP(char* buffer) with mp2 = MPFROM2SHORT(buffer size, flags),
//                        or mp1 = MPFROMP(LONG* value) with buffer size 0; result true on success.
//                        A text is cut to buffer size - 1 characters and always terminated.
// A change of value, by the user or by SPBM_SETCURRENTVALUE, sends WM_CONTROL to the
// owner with mp1 = MPFROM2SHORT(spin id, SPBN_CHANGE), mp2 = MPFROMHWND(spin).
constexpr ULONG SPBM_SETARRAY = 0x0200;
constexpr ULONG SPBM_SETLIMITS = 0x0201;
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0202;
constexpr ULONG SPBM_QUERYVALUE = 0x0203;
constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBN_CHANGE = 0x020D;

// Sliders (positions are increments 0..n-1 of scale 1).
//   SLM_SETTICKSIZE      mp1 = MPFROM2SHORT(SMA_SETALLTICKS or tick number, tick length)
//   SLM_SETSCALETEXT     mp1 = MPFROMSHORT(tick number), mp2 = MPFROMP(const char* text)
//   SLM_QUERYSLIDERINFO  mp1 = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE);
//                        result: the arm's position in its low 16 bits
//   SLM_SETSLIDERINFO    mp1 = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
//                        mp2 = MPFROMLONG(position)
constexpr ULONG SLM_SETTICKSIZE = 0x0370;
constexpr ULONG SLM_SETSCALETEXT = 0x0371;
constexpr ULONG SLM_QUERYSLIDERINFO = 0x0372;
constexpr ULONG SLM_SETSLIDERINFO = 0x0373;
constexpr ULONG SLM_QUERYSCALETEXT = 0x0374;  // mp1 = tick; result: MPFROMP(const char*) or 0
constexpr ULONG SLM_QUERYTICKSIZE = 0x0375;   // mp1 = tick; result: the tick's length
constexpr USHORT SMA_SETALLTICKS = 0xFFFF;
constexpr USHORT SMA_SLIDERARMPOSITION = 1;
constexpr USHORT SMA_INCREMENTVALUE = 1;
constexpr USHORT SLN_CHANGE = 1;

// Help manager requests, sent with WinSendMsg to a help instance; the result is
// 0 on success or the help manager's error code.
constexpr ULONG HM_HELP_INDEX = 0x0225;
constexpr ULONG HM_DISPLAY_HELP = 0x0222;
constexpr ULONG CMIC_HIDE_PANEL_ID = 0;

// WinQueryWindow and WinWindowFromID.
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_OWNER = 6;
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
constexpr ULONG FID_MENU = 0x8005;
constexpr ULONG FID_VERTSCROLL = 0x8006;
constexpr ULONG FID_CLIENT = 0x8008;
constexpr LONG QWL_USER = 0;

// Class and window styles.
constexpr ULONG CS_SIZEREDRAW = 0x00000004;
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG FS_DLGBORDER = 0x00000004;

// Frame creation flags.
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr ULONG FCF_VERTSCROLL = 0x00000040;
constexpr ULONG FCF_DLGBORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_ACCELTABLE = 0x00008000;

// Control styles used by the dialog templates.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_TEXTATTRS = 0x0040;
constexpr ULONG BS_PUSHBUTTON = 0x0000;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBS_READONLY = 0x0002;
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;
constexpr ULONG SLS_BUTTONSLEFT = 0x0010;
constexpr ULONG SLS_RIBBONSTRIP = 0x0100;

// Menu item styles and attributes.
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIA_DISABLED = 0x4000;

// Accelerator flags.
constexpr USHORT AF_CHAR = 0x0001;
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT VK_TAB = 0x0006;
constexpr USHORT VK_BACKTAB = 0x0007;
constexpr USHORT VK_NEWLINE = 0x0008;
constexpr USHORT VK_ESC = 0x000F;
constexpr USHORT VK_UP = 0x0016;
constexpr USHORT VK_DOWN = 0x0018;
constexpr USHORT VK_PAGEUP = 0x0013;
constexpr USHORT VK_PAGEDOWN = 0x0014;
constexpr USHORT VK_F1 = 0x0020;
constexpr USHORT VK_F3 = 0x0022;
constexpr USHORT VK_F7 = 0x0026;
constexpr USHORT VK_F8 = 0x0027;

// Colours and drawing.
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_DEFAULT = -3;

// Message boxes.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_MOVEABLE = 0x4000;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ERROR = 0xFFFF;

// Alarms.
constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

// File dialog.
constexpr ULONG FDS_CENTER = 0x00000001;
constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
