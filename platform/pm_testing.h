// Hooks for tests that drive window and dialog procedures without a person:
// answers for message boxes and file dialogs, and a record of what was drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pm_types.h"

struct MessageBoxCall {
    HWND parent;
    HWND owner;
    std::string text;
    std::string title;
    ULONG id;
    ULONG style;
};

// While a responder is set, WinMessageBox shows nothing and returns its answer.
void PmSetMessageBoxResponder(std::function<ULONG(const MessageBoxCall&)> responder);
// While a responder is set, WinFileDlg shows nothing: the responder fills the
// record (lReturn, szFullFile) and returns whether the dialog "appeared".
void PmSetFileDialogResponder(std::function<bool(FILEDLG&)> responder);
// Every WinMessageBox call, answered or shown, in order.
const std::vector<MessageBoxCall>& PmMessageBoxCalls();
void PmClearMessageBoxCalls();

// Number of WinAlarm calls so far.
int PmAlarmCount();

struct DrawnText {
    std::string text;
    RECTL rect;  // the rectangle passed to WinDrawText, in the platform's coordinates
};
// What the last paint of the window drew with WinDrawText, in order.
const std::vector<DrawnText>& PmLastPaint(HWND hwnd);

// Processes pending events and posted messages without waiting. Returns false
// once WM_QUIT has been posted to the queue (it is left there for WinGetMsg).
bool PmProcessPending();

// While a responder is set, WinDlgBox calls it right after the dialog's
// WM_INITDLG, with the dialog and its template id; a dialog that the responder
// dismissed (by pressing its buttons) is not shown and WinDlgBox returns at once.
void PmSetDialogResponder(std::function<void(HWND dialog, ULONG templateId)> responder);

// Whether a dialog created with WinLoadDlg has been dismissed, and with what result.
bool PmDialogDismissed(HWND dialog, ULONG* result);

// Simulates the user: a press of a dialog's button, or a menu or accelerator
// command reaching a frame's client window through the layer's own path.
void PmClickButton(HWND dialog, ULONG buttonId);
void PmChooseMenuItem(HWND frame, USHORT commandId);
// A key pressed and released in the window (a dialog or a frame) where its
// keyboard focus is: VK_TAB, VK_BACKTAB, VK_UP, VK_DOWN, VK_NEWLINE or VK_ESC.
// Commands that the key posts have reached their procedure on return.
void PmPressKey(HWND window, USHORT virtualKey);
// The mouse wheel turned over a client window, notches up (positive) or down.
void PmTurnWheel(HWND client, int notches);
// The id of the control (or client window) that has the window's keyboard
// focus; 0 when none has.
ULONG PmFocusId(HWND window);
// The frame's menu and accelerators as built from the resources, for checks.
struct BuiltMenuItem {
    std::string text;  // as shown, with '&' for the mnemonic and the key hint after '\t'
    USHORT id;
    int level;
    bool separator;
};
std::vector<BuiltMenuItem> PmMenuItems(HWND frame);
struct BuiltShortcut {
    std::string keys;  // in Qt's portable text, such as "F3" or "Ctrl+D"
    USHORT command;
};
std::vector<BuiltShortcut> PmShortcuts(HWND frame);

// The text of the frame's progress line while it shows, else empty (pm_busy.h).
std::string PmProgressText(HWND frame);
// The note the frame's status line shows now, or "" when it shows none.
std::string PmFrameNote(HWND frame);
