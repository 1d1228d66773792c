// Inside the window layer: the window object behind every HWND, and the few
// services that the layer's own files (and the help manager's, pm_help*.cpp)
// build on. Nothing outside platform/ includes this header.
//
// For a developer adding a layer-internal window (such as a help instance):
//   - pm::createInternalWindow(owner, id, handler) makes a top-level window whose
//     messages (WinSendMsg, WinPostMsg + WinDispatchMsg) go to a C++ handler; it
//     lives until WinDestroyWindow or WinTerminate, and gets WM_DESTROY first.
//     Give it a Qt widget of its own with pm::adoptWidget, or subclass
//     WindowObject, override message(), and hand it to pm::adoptTopLevel.
//   - pm::setHelpInstance(frame, instance) associates a help instance with a frame
//     (WinAssociateHelpInstance). F1 in that frame, or in any dialog owned by a
//     window of that frame, then sends WM_HELP to the instance with
//     mp1 = MPFROMP(const pm::HelpRequest*) naming the active window, its id and
//     the focused control. A program accelerator for VK_F1 takes precedence.
//   - pm::focusWindow(), pm::activeWindow() and pm::windowId() tell which window
//     or control the user is in; pm::frameOf() finds the frame a window belongs to.
//
// How messages travel: commands from menus, accelerators, push buttons, Esc and
// Close are posted (they reach procedures through WinGetMsg/WinDispatchMsg, a
// nested loop, or PmProcessPending); painting, sizing, scroll bar and spin and
// slider notices are sent from inside Qt's event handling (see CallbackScope).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm_constants.h"
#include "platform/pm_types.h"

namespace pm {

enum class WindowKind {
    Desktop,
    Frame,
    TitleBar,
    SystemMenu,
    MenuBar,
    ScrollBar,
    Client,
    Dialog,
    Static,
    PushButton,
    SpinButton,
    Slider,
    FileDialog,
    Internal,
};

// A C++ message handler for layer-internal windows; same contract as a window procedure.
using MessageHandler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;

}  // namespace pm

// The object behind an HWND. Parents own their children; top-level windows are
// owned by the desktop. A window also owns the Qt widget that shows it (if any).
struct WindowObject {
  public:
    WindowObject(pm::WindowKind kind, ULONG id);
    virtual ~WindowObject();
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    pm::WindowKind kind() const { return kind_; }
    ULONG id() const { return id_; }
    WindowObject* parent() const { return parent_; }
    WindowObject* owner() const { return owner_; }
    void setOwner(WindowObject* owner) { owner_ = owner; }

    // Handles a message sent or dispatched to this window. The base calls the
    // window procedure, else the C++ handler, else WinDefWindowProc.
    virtual MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2);
    virtual std::string text() const;
    virtual bool setText(std::string_view text);

    QWidget* widget() const { return widget_.data(); }
    // Binds the widget to this window: it is found again by pm::windowFromWidget
    // and deleted with the window.
    void setWidget(QWidget* widget);

    WindowObject* addChild(std::unique_ptr<WindowObject> child);
    const std::vector<std::unique_ptr<WindowObject>>& children() const { return children_; }
    std::unique_ptr<WindowObject> takeChild(WindowObject* child);
    WindowObject* childWithId(ULONG id) const;

    // Context object for Qt connections made on the window's behalf: deleting it
    // (with the window) cuts them, even while the widget itself is still alive.
    QObject* context();

    PFNWP procedure = nullptr;
    pm::MessageHandler handler;
    ULONG classStyle = 0;
    std::vector<void*> words{nullptr};  // window words, one slot for each 4 bytes
    // Set from the start of WinDestroyWindow: no more messages from Qt events.
    bool destroying = false;

  private:
    pm::WindowKind kind_;
    ULONG id_;
    WindowObject* parent_ = nullptr;
    WindowObject* owner_ = nullptr;
    std::vector<std::unique_ptr<WindowObject>> children_;
    QPointer<QWidget> widget_;
    std::unique_ptr<QObject> context_;
};

namespace pm {

// --- Handles and widgets -------------------------------------------------------------
bool isWindow(const WindowObject* hwnd);
QWidget* widgetOf(HWND hwnd);
// The window shown by the widget or by its nearest ancestor that shows one.
HWND windowFromWidget(const QObject* widget);
// The layer's frame or dialog window that is active (has the keyboard), or null.
HWND activeWindow();
// The window object of the focused widget (a control, a client window), or null.
HWND focusWindow();
ULONG windowId(HWND hwnd);
// The frame that hwnd is, or is a child of, or is owned (through owners) by.
HWND frameOf(HWND hwnd);
// The top-level window (frame, dialog, internal window) that contains hwnd.
HWND topLevelOf(HWND hwnd);
// The top-level Qt widget to parent a box or dialog on, following owner then parent.
QWidget* dialogParentWidget(HWND owner);

// --- Top-level windows of the layer ---------------------------------------------------
HWND adoptTopLevel(std::unique_ptr<WindowObject> window, HWND owner);
HWND createInternalWindow(HWND owner, ULONG id, MessageHandler handler);
// Gives a window a top-level widget of its own (shown or hidden by the caller).
void adoptWidget(HWND hwnd, std::unique_ptr<QWidget> widget);

// --- Help instance hook ------------------------------------------------------------------
struct HelpRequest {
    HWND window;     // the active frame or dialog where F1 was pressed
    ULONG windowId;  // FID_CLIENT for a frame, the template id for a dialog
    HWND focus;      // the focused control or client window, or null
    ULONG focusId;   // its id, 0 when none
};
void setHelpInstance(HWND frame, HWND helpInstance);
HWND helpInstanceOf(HWND frame);
// Sends WM_HELP to the help instance of the frame that window belongs to;
// false when there is none.
bool requestHelp(HWND window);
// Drops every association that names the window (it is going away).
void forgetHelpInstance(const WindowObject* window);

// --- Calls out of Qt event handlers -------------------------------------------------------
// Marks that a procedure runs from inside a Qt event handler or signal: windows
// destroyed meanwhile delete their widgets later, not under a running handler.
class CallbackScope {
  public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};
bool insideCallback();
// WinSendMsg from a Qt handler: inside a CallbackScope, and nothing once the
// window is being destroyed.
MRESULT sendFromEvent(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// While PmWaitBusy serves Qt's events, posts a message other than WM_PAINT
// instead of sending it, and says so; false otherwise (pm_busy.h).
bool holdWhileBusy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// --- Nested loops --------------------------------------------------------------------------
// Runs Qt events and dispatches posted messages (all but WM_QUIT, which stays
// queued for WinGetMsg) until done() is true. Waits without spinning.
void runModalLoop(const std::function<bool()>& done);
// One non-waiting pass over Qt events and posted messages (not WM_QUIT).
void processPending();
// Drops queued messages for a window that is going away.
void purgeMessages(const WindowObject* hwnd);

// --- Window classes ------------------------------------------------------------------------
struct WindowClass {
    PFNWP procedure = nullptr;
    ULONG style = 0;
    ULONG windowWordBytes = 0;
};
const WindowClass* findClass(std::string_view name);

// --- Resources -------------------------------------------------------------------------------
// The module a call names: NULLHANDLE means the program's module. May be null.
const ResourceModule* resolveModule(HMODULE module);

// Called by WinTerminate; each file resets its own part of the layer.
void destroyAllWindows();
void resetMessageQueue();
void resetClasses();

}  // namespace pm
