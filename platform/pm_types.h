// Basic types of the window layer: handles, message parameters and the small
// records that window and dialog procedures exchange with it.
#pragma once

#include <cstdint>
#include <string>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using BYTE = std::uint8_t;

// Handles are typed pointers to objects that only the layer knows.
struct WindowObject;
struct AnchorBlock;
struct MessageQueue;
struct PresentationSpace;
struct ResourceModule;

using HWND = WindowObject*;
using HAB = AnchorBlock*;
using HMQ = MessageQueue*;
using HPS = PresentationSpace*;
using HMODULE = const ResourceModule*;

inline constexpr std::nullptr_t NULLHANDLE = nullptr;

// The desktop is a real window object of the layer: the parent of frames and dialogs.
extern WindowObject* const HWND_DESKTOP;

// Message parameters and results are one machine word. Packing helpers keep the
// call sites close to how the procedures describe their parameters.
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;
static_assert(sizeof(MPARAM) >= 8, "scroll positions and ranges pack two 32-bit values");

constexpr MPARAM MPVOID = 0;
constexpr MPARAM MPFROMSHORT(USHORT s) {
    return s;
}
constexpr MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
    return static_cast<MPARAM>(low) | (static_cast<MPARAM>(high) << 16);
}
constexpr MPARAM MPFROMLONG(LONG l) {
    return static_cast<MPARAM>(static_cast<ULONG>(l));
}
// Two full 32-bit values in one parameter (scroll bar ranges and thumb sizes).
constexpr MPARAM MPFROM2LONG(LONG low, LONG high) {
    return static_cast<MPARAM>(static_cast<ULONG>(low)) |
           (static_cast<MPARAM>(static_cast<ULONG>(high)) << 32);
}
inline MPARAM MPFROMP(const void* p) {
    return reinterpret_cast<MPARAM>(p);
}
inline MPARAM MPFROMHWND(HWND h) {
    return reinterpret_cast<MPARAM>(h);
}

constexpr USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(mp & 0xFFFF);
}
constexpr USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>((mp >> 16) & 0xFFFF);
}
constexpr LONG LONGFROMMP(MPARAM mp) {
    return static_cast<LONG>(static_cast<ULONG>(mp & 0xFFFFFFFFu));
}
constexpr LONG LONG2FROMMP(MPARAM mp) {
    return static_cast<LONG>(static_cast<ULONG>(mp >> 32));
}
template <typename T>
T* PVOIDFROMMP(MPARAM mp) {
    return reinterpret_cast<T*>(mp);
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return reinterpret_cast<HWND>(mp);
}

constexpr MRESULT MRFROMLONG(LONG l) {
    return static_cast<MRESULT>(static_cast<ULONG>(l));
}
constexpr MRESULT MRFROMSHORT(USHORT s) {
    return s;
}
constexpr LONG LONGFROMMR(MRESULT mr) {
    return static_cast<LONG>(static_cast<ULONG>(mr & 0xFFFFFFFFu));
}
constexpr USHORT SHORT1FROMMR(MRESULT mr) {
    return static_cast<USHORT>(mr & 0xFFFF);
}

// WM_VSCROLL carries the scroll command and a full 32-bit slider position, so a
// log longer than 32,767 lines scrolls like a short one.
constexpr MPARAM MPFROMSCROLL(LONG position, USHORT command) {
    return static_cast<MPARAM>(static_cast<ULONG>(position)) | (static_cast<MPARAM>(command) << 32);
}
constexpr LONG SCROLLPOSFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
constexpr USHORT SCROLLCMDFROMMP(MPARAM mp) {
    return static_cast<USHORT>((mp >> 32) & 0xFFFF);
}

using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

// Rectangles and positions use the platform's coordinates: origin at the
// lower-left corner, y growing upwards. The layer converts to the screen's once.
struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

struct RECTL {
    LONG xLeft = 0;
    LONG yBottom = 0;
    LONG xRight = 0;
    LONG yTop = 0;
};

struct SWP {
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
};

struct FONTMETRICS {
    LONG lMaxBaselineExt = 0;  // line spacing: the height of one text row
    LONG lAveCharWidth = 0;
    LONG lMaxAscender = 0;
    LONG lMaxDescender = 0;
};

struct QMSG {
    HWND hwnd = nullptr;
    ULONG msg = 0;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
};

// The standard file dialog's record; szFullFile holds the initial name on the
// way in and the chosen fully qualified path on the way out.
struct FILEDLG {
    ULONG cbSize = 0;
    ULONG fl = 0;
    LONG lReturn = 0;
    std::string pszTitle;
    std::string szFullFile;
};

// Start record of a help instance.
struct HELPINIT {
    ULONG cb = 0;
    ULONG ulReturnCode = 0;
    const char* pszTutorialName = nullptr;
    ULONG phtHelpTable = 0;
    HMODULE hmodHelpTableModule = nullptr;
    HMODULE hmodAccelActionBarModule = nullptr;
    ULONG idAccelTable = 0;
    ULONG idActionBar = 0;
    const char* pszHelpWindowTitle = nullptr;
    ULONG fShowPanelId = 0;
    const char* pszHelpLibraryName = nullptr;
};
