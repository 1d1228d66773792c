// The window object behind every handle: the registry of live windows, the
// desktop, ownership of children and widgets, and WinDestroyWindow.
#include <QApplication>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/pm_internal.h"
#include "platform/pm_paint.h"
#include "platform/pm_win.h"

namespace {

// Keeps the set of live windows and the tree that owns them, and carries out their destruction. A
// window registers itself when constructed and leaves the set when destroyed, so isWindow can
// judge a handle without touching the object. Parents own their children through unique_ptr, with
// the desktop at the root, while the owner is a separate link that decides which other top-level
// windows go along in WinDestroyWindow. Events that enter through sendFromEvent raise a shared
// depth counter, and the destructor reads it to choose between deleting a widget now and later.
struct Registry {
    std::unordered_set<const WindowObject*> live;
    std::unordered_map<const QObject*, WindowObject*> widgets;
    int callbackDepth = 0;
};

// Never destroyed: windows still alive at exit must not be torn down after Qt.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

class DesktopWindow final : public WindowObject {
  public:
    DesktopWindow() : WindowObject(pm::WindowKind::Desktop, 0) {}
    MRESULT message(ULONG, MPARAM, MPARAM) override { return 0; }
};

WindowObject* desktop() {
    static auto* d = new DesktopWindow;
    return d;
}

class InternalWindow final : public WindowObject {
  public:
    InternalWindow(ULONG id, pm::MessageHandler h) : WindowObject(pm::WindowKind::Internal, id) {
        handler = std::move(h);
    }
};

void collectSubtree(WindowObject* w, std::vector<WindowObject*>& out) {
    out.push_back(w);
    for (const auto& c : w->children()) collectSubtree(c.get(), out);
}

// Parent first, as the program expects its client's WM_DESTROY to find the frame intact.
void sendDestroy(WindowObject* w) {
    w->message(WM_DESTROY, 0, 0);
    for (const auto& c : w->children()) sendDestroy(c.get());
}

}  // namespace

// Building the desktop calls registry(), which works during static initialisation because both are
// created on first use. Static initialisers in other source files must not read this pointer,
// since it may still be null then.
WindowObject* const HWND_DESKTOP = desktop();

WindowObject::WindowObject(pm::WindowKind kind, ULONG id) : kind_(kind), id_(id) {
    registry().live.insert(this);
}

WindowObject::~WindowObject() {
    // The children go first, last added first, while this window is still registered and its
    // widget still exists.
    destroying = true;
    while (!children_.empty()) children_.pop_back();
    auto& reg = registry();
    reg.live.erase(this);
    pm::forgetPaint(this);
    pm::forgetHelpInstance(this);
    if (widget_) reg.widgets.erase(widget_.data());
    // Dropping the context disconnects the handlers tied to it, so deleting the widget below
    // cannot call back into this half-destroyed window.
    context_.reset();
    if (QWidget* w = widget_.data()) {
        // A handler of this very widget may still be on the stack.
        if (pm::insideCallback()) {
            // deleteLater waits for the event loop, so the widget is hidden at once.
            w->hide();
            w->deleteLater();
        } else {
            delete w;
        }
    }
}

// A procedure takes precedence over a handler; the default processing runs only when the window
// has neither.
MRESULT WindowObject::message(ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (procedure) return procedure(this, msg, mp1, mp2);
    if (handler) return handler(this, msg, mp1, mp2);
    return WinDefWindowProc(this, msg, mp1, mp2);
}

std::string WindowObject::text() const {
    if (widget_ && widget_->isWindow()) return widget_->windowTitle().toStdString();
    return {};
}

bool WindowObject::setText(std::string_view text) {
    if (!widget_ || !widget_->isWindow()) return false;
    widget_->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

// Replacing a widget removes the old one from the map but does not delete it. Null only detaches.
void WindowObject::setWidget(QWidget* widget) {
    auto& reg = registry();
    if (widget_) reg.widgets.erase(widget_.data());
    widget_ = widget;
    if (!widget) return;
    reg.widgets[widget] = this;
    // Qt may delete a child widget with its parent before the window goes.
    QObject::connect(widget, &QObject::destroyed, context(),
                     [widget] { registry().widgets.erase(widget); });
}

WindowObject* WindowObject::addChild(std::unique_ptr<WindowObject> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

// Returns null when the window is not a direct child. The taken window keeps its old parent_
// pointer.
std::unique_ptr<WindowObject> WindowObject::takeChild(WindowObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<WindowObject> taken = std::move(*it);
    children_.erase(it);
    return taken;
}

// Searches direct children only; with duplicate ids the one added first wins.
WindowObject* WindowObject::childWithId(ULONG id) const {
    for (const auto& c : children_)
        if (c->id() == id) return c.get();
    return nullptr;
}

QObject* WindowObject::context() {
    if (!context_) context_ = std::make_unique<QObject>();
    return context_.get();
}

namespace pm {

bool isWindow(const WindowObject* hwnd) {
    return hwnd != nullptr && registry().live.count(hwnd) != 0;
}

QWidget* widgetOf(HWND hwnd) {
    return isWindow(hwnd) ? hwnd->widget() : nullptr;
}

// Climbs the Qt parents, so a widget nested inside a window's widget still finds that window. A
// window being destroyed is passed over and the climb goes on.
HWND windowFromWidget(const QObject* widget) {
    const auto& map = registry().widgets;
    for (const QObject* o = widget; o != nullptr; o = o->parent()) {
        auto it = map.find(o);
        if (it != map.end() && !it->second->destroying) return it->second;
    }
    return nullptr;
}

HWND activeWindow() {
    return topLevelOf(windowFromWidget(QApplication::activeWindow()));
}

HWND focusWindow() {
    return windowFromWidget(QApplication::focusWidget());
}

ULONG windowId(HWND hwnd) {
    return isWindow(hwnd) ? hwnd->id() : 0;
}

HWND topLevelOf(HWND hwnd) {
    if (!isWindow(hwnd) || hwnd == HWND_DESKTOP) return nullptr;
    while (hwnd->parent() != nullptr && hwnd->parent() != HWND_DESKTOP) hwnd = hwnd->parent();
    return hwnd;
}

// Alternates between climbing to the top-level window and stepping to its owner. For a dialog
// owned by a client: dialog, its owner the client, the client's top-level frame, which is
// returned. The limit of 64 steps ends a cycle of owners.
HWND frameOf(HWND hwnd) {
    // Owners can form a chain (a dialog owned by a client owned by nobody).
    for (int guard = 0; guard < 64 && isWindow(hwnd); ++guard) {
        HWND top = topLevelOf(hwnd);
        if (top == nullptr) return nullptr;
        if (top->kind() == WindowKind::Frame) return top;
        hwnd = top->owner();
    }
    return nullptr;
}

QWidget* dialogParentWidget(HWND owner) {
    HWND top = topLevelOf(owner);
    return top != nullptr ? top->widget() : nullptr;
}

HWND adoptTopLevel(std::unique_ptr<WindowObject> window, HWND owner) {
    window->setOwner(isWindow(owner) && owner != HWND_DESKTOP ? owner : nullptr);
    return HWND_DESKTOP->addChild(std::move(window));
}

HWND createInternalWindow(HWND owner, ULONG id, MessageHandler handler) {
    return adoptTopLevel(std::make_unique<InternalWindow>(id, std::move(handler)), owner);
}

// Ownership passes to the window; if the handle is not live, the widget is deleted on return.
void adoptWidget(HWND hwnd, std::unique_ptr<QWidget> widget) {
    if (!isWindow(hwnd)) return;
    hwnd->setWidget(widget.release());
}

CallbackScope::CallbackScope() {
    ++registry().callbackDepth;
}
CallbackScope::~CallbackScope() {
    --registry().callbackDepth;
}
bool insideCallback() {
    return registry().callbackDepth > 0;
}

// A message that holdWhileBusy takes is not delivered here, and the caller gets 0, just as for a
// dead window.
MRESULT sendFromEvent(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!isWindow(hwnd) || hwnd->destroying) return 0;
    if (holdWhileBusy(hwnd, msg, mp1, mp2)) return 0;
    CallbackScope scope;
    return hwnd->message(msg, mp1, mp2);
}

// The last child is looked up afresh on each pass because one call can remove several windows. Do
// not call this from a WM_DESTROY handler: WinDestroyWindow refuses a window already being
// destroyed, so the loop would not end.
void destroyAllWindows() {
    while (!HWND_DESKTOP->children().empty()) {
        WinDestroyWindow(HWND_DESKTOP->children().back().get());
    }
}

}  // namespace pm

bool WinDestroyWindow(HWND hwnd) {
    if (!pm::isWindow(hwnd) || hwnd == HWND_DESKTOP || hwnd->destroying) return false;
    std::vector<WindowObject*> subtree;
    collectSubtree(hwnd, subtree);
    // Windows owned by the one going away go first, as the window system does.
    std::vector<WindowObject*> owned;
    // Collected first and destroyed afterwards, because destroying a window changes the list
    // walked here.
    for (const auto& top : HWND_DESKTOP->children()) {
        if (top.get() != hwnd &&
            std::find(subtree.begin(), subtree.end(), top->owner()) != subtree.end())
            owned.push_back(top.get());
    }
    // Destroying one of these may already have taken a later one with it; the isWindow check at
    // the top of the call turns that into a harmless false.
    for (WindowObject* w : owned) WinDestroyWindow(w);
    // A WM_DESTROY handler of an owned window may have destroyed this one meanwhile.
    if (!pm::isWindow(hwnd) || hwnd->destroying) return false;

    // Marking the whole subtree before any WM_DESTROY makes nested WinDestroyWindow calls on these
    // windows return false, so the pointers in subtree stay valid through the steps below.
    for (WindowObject* w : subtree) w->destroying = true;
    if (QWidget* w = hwnd->widget(); w != nullptr && w->isWindow()) w->hide();
    sendDestroy(hwnd);
    // Purged after WM_DESTROY, so that messages posted by those handlers are removed too.
    for (WindowObject* w : subtree) pm::purgeMessages(w);
    std::unique_ptr<WindowObject> doomed = hwnd->parent()->takeChild(hwnd);
    doomed.reset();
    return true;
}
