// Error codes of the help manager: what WinCreateHelpInstance leaves in
// HELPINIT::ulReturnCode and what a refused help request returns. 0 is success.
#pragma once

#include "platform/pm_types.h"

constexpr ULONG HMERR_INVALID_ASSOC_APP_WND = 0x00001002;    // not a frame window
constexpr ULONG HMERR_INVALID_ASSOC_HELP_INST = 0x00001003;  // not a help instance
constexpr ULONG HMERR_HELPITEM_NOT_FOUND = 0x0000100B;       // no page for that window
constexpr ULONG HMERR_INDEX_NOT_FOUND = 0x00002001;          // the library has no index page
constexpr ULONG HMERR_OPEN_LIB_FILE = 0x00002003;            // the library is nowhere to be found
constexpr ULONG HMERR_READ_LIB_FILE = 0x00002004;            // found, but cannot be read
constexpr ULONG HMERR_INVALID_LIB_FILE = 0x00002006;         // read, but not a help library
constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x00002010;          // the library lacks the page asked for
