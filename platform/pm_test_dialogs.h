// Dialog templates for the layer's dialog, spin button and slider tests: one
// titled dialog with every kind of control, one bare box with a default button
// and another one.
#pragma once

#include <array>

#include "platform/pm_resources.h"
#include "platform/pm_test_support.h"

namespace testdlg {

constexpr ULONG kEditor = 100;
constexpr ULONG kBareBox = 911;
constexpr ULONG kSet = 1;
constexpr ULONG kQuit = 2;
constexpr ULONG kHouse = 10;
constexpr ULONG kUnit = 302;
constexpr ULONG kSlider = 304;
constexpr ULONG kCaption = 311;

constexpr ULONG kLabel = SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE;
constexpr ULONG kSpin = SPBS_MASTER | SPBS_READONLY | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

inline constexpr std::array<ControlTemplate, 9> kEditorControls = {{
    {401, ControlClass::Static, "House Code", 10, 100, 50, 8, kLabel},
    // Narrower than its text on purpose: the layer must widen it.
    {kCaption, ControlClass::Static, "Dim .  . . . . . . . . . . . Bright", 10, 80, 40, 8, kLabel},
    {kHouse, ControlClass::SpinButton, "", 10, 60, 48, 12, kSpin},
    {kUnit, ControlClass::SpinButton, "", 80, 60, 48, 12, kSpin},
    {kSlider, ControlClass::Slider, "", 0, 20, 140, 30, WS_TABSTOP | WS_VISIBLE, 11},
    {kSet, ControlClass::PushButton, "Set", 20, 0, 40, 14, kPush},
    {kQuit, ControlClass::PushButton, "Quit", 120, 0, 40, 14, kPush},
    {999, ControlClass::Static, "first of two", 140, 100, 50, 8, kLabel},
    {999, ControlClass::Static, "second of two", 140, 90, 50, 8, kLabel},
}};

inline constexpr std::array<ControlTemplate, 4> kBareBoxControls = {{
    {999, ControlClass::Static, "Mivra", 10, 65, 180, 8,
     SS_TEXT | DT_CENTER | WS_GROUP | WS_VISIBLE},
    {kSet, ControlClass::PushButton, "OK", 70, 5, 40, 16, kPush | BS_DEFAULT},
    {kQuit, ControlClass::PushButton, "Later", 140, 5, 40, 16, kPush},
    {65535, ControlClass::Static, "Version 1.0", 60, 50, 80, 8, kLabel},
}};

inline constexpr std::array<DialogTemplate, 2> kDialogs = {{
    {kEditor, "Edit Things", 12, 6, 200, 120, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
     kEditorControls},
    {kBareBox, "Product Information", 30, 30, 200, 88, FS_DLGBORDER | WS_SAVEBITS, 0,
     kBareBoxControls},
}};

inline const ResourceModule kModule{{}, {}, {}, {}, kDialogs, IconTemplate{0, {}}};

// The dialog the test procedure saw last, and whether it lets Cancel dismiss.
inline HWND g_dialog = nullptr;
inline bool g_refuseCancel = false;

// Records everything; Set (1) is handled without dismissing, the rest goes to
// the default processing (which dismisses on DID_OK and DID_CANCEL).
inline MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Received().push_back({hwnd, msg, mp1, mp2});
    if (msg == WM_INITDLG) g_dialog = hwnd;
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == kSet && WinQueryWindowText(hwnd) == "Edit Things")
        return 0;
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL && g_refuseCancel) return 0;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        g_dialog = nullptr;
        g_refuseCancel = false;
        WinSetProgramModule(&kModule);
    }
    HWND load(ULONG id, void* params = nullptr) {
        return WinLoadDlg(HWND_DESKTOP, nullptr, DialogProc, NULLHANDLE, id, params);
    }
};

}  // namespace testdlg
