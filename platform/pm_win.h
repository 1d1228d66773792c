// The window layer's operations. Window and dialog procedures call these by the
// names the program's design uses; the layer carries them out with Qt Widgets.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/pm_constants.h"
#include "platform/pm_resources.h"
#include "platform/pm_types.h"

// --- Anchor block, message queue, window classes ---------------------------------
HAB WinInitialize(ULONG options);
bool WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
bool WinDestroyMsgQueue(HMQ hmq);
bool WinRegisterClass(HAB hab, std::string_view className, PFNWP windowProc, ULONG classStyle,
                      ULONG windowWordBytes);

// Creates a standard frame (title bar, menu, icon, accelerators, size border and
// vertical scroll bar as the flags ask) with a client window of the class. The
// client's WM_CREATE runs inside this call. Returns the frame; *client gets the client.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* frameFlags,
                        std::string_view clientClass, std::string_view title, ULONG clientStyle,
                        HMODULE module, ULONG resourceId, HWND* client);
bool WinDestroyWindow(HWND hwnd);

// --- Messages --------------------------------------------------------------------
// WinGetMsg waits for the next message and returns false when it is WM_QUIT.
// Posted messages are dispatched to their window procedure by WinDispatchMsg;
// input and painting reach the procedures while WinGetMsg waits.
bool WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);
bool WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A desktop session's end reaches the program as WM_QUIT, once the session
// manager has its answer (PmSetShutdownQuestion); there is nothing left to
// refuse then, so this only returns whether hmq is a queue.
bool WinCancelShutdown(HMQ hmq, bool cancelAlways);
// The program's question before a desktop session ends it. hasUnsavedWork says
// whether there is anything to ask about; agreesToQuit asks, and false refuses
// the shutdown. The session manager takes a refusal only while it waits for the
// program's answer, so the layer asks there, once no command holds the line
// (the session manager waits for the command). When the session allows no
// question, nothing is asked until its Die posts WM_QUIT; the program's loop
// asks then, when the shutdown can no longer be refused.
void PmSetShutdownQuestion(std::function<bool()> hasUnsavedWork,
                           std::function<bool()> agreesToQuit);
// Joins the desktop session named by SESSION_MANAGER (XSMP), as the client
// previousId when the session manager restarts the program; false when there is
// none to join or it cannot be reached. A save of the session that does not end
// it changes nothing and asks nothing.
bool PmJoinDesktopSession(std::string_view previousId);
void PmLeaveDesktopSession();
// Whether the user has let the desktop session that is ending end the program:
// its WM_QUIT needs no second question.
bool PmSessionEndAgreed();

// --- Windows ---------------------------------------------------------------------
bool WinSetWindowPtr(HWND hwnd, LONG index, void* p);
void* WinQueryWindowPtr(HWND hwnd, LONG index);
HWND WinQueryWindow(HWND hwnd, LONG relation);
HWND WinWindowFromID(HWND parent, ULONG id);
bool WinSetWindowText(HWND hwnd, std::string_view text);
std::string WinQueryWindowText(HWND hwnd);
bool WinInvalidateRect(HWND hwnd, const RECTL* rect, bool includeChildren);
bool WinUpdateWindow(HWND hwnd);  // paints now what is invalid
bool WinQueryWindowRect(HWND hwnd, RECTL* rect);
bool WinQueryWindowPos(HWND hwnd, SWP* swp);
bool WinSetWindowPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy);  // client size in pixels

// --- Painting --------------------------------------------------------------------
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* paintRect);
bool WinEndPaint(HPS hps);
bool WinFillRect(HPS hps, const RECTL* rect, LONG colour);
bool GpiQueryFontMetrics(HPS hps, LONG bytes, FONTMETRICS* metrics);
// Draws text (cch characters, or up to the terminator when cch is -1) into the
// rectangle; returns the number of characters drawn.
LONG WinDrawText(HPS hps, LONG cch, const char* text, RECTL* rect, LONG foreground, LONG background,
                 ULONG flags);

// --- Resources -------------------------------------------------------------------
// Copies string or message id into text, cut to maxChars - 1 characters as a buffer
// of maxChars bytes would hold it; returns its length, 0 when there is no such id.
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG maxChars, std::string& text);
LONG WinLoadMessage(HAB hab, HMODULE module, ULONG id, LONG maxChars, std::string& text);

// --- Dialogs ---------------------------------------------------------------------
// Runs the dialog of template id modally and returns the result of WinDismissDlg.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id,
                void* createParams);
// Creates the dialog (WM_INITDLG included) without running it, so that it can be
// driven message by message; WinProcessDlg runs a loaded dialog modally.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id,
                void* createParams);
ULONG WinProcessDlg(HWND dialog);
bool WinDismissDlg(HWND dialog, ULONG result);
MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);

// --- Message boxes, alarm, file dialog -----------------------------------------------
ULONG WinMessageBox(HWND parent, HWND owner, std::string_view text, std::string_view title,
                    ULONG id, ULONG style);
bool WinAlarm(HWND desktop, ULONG style);
// Returns the dialog window (not null) when it ran; fileDlg->lReturn is DID_OK when
// the user chose a file, whose full path is then in fileDlg->szFullFile.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg);

// --- Help manager ----------------------------------------------------------------
HWND WinCreateHelpInstance(HAB hab, HELPINIT* helpInit);
bool WinAssociateHelpInstance(HWND helpInstance, HWND appWindow);
