// Test hooks on a frame's menu and accelerators: they read and trigger the Qt
// actions that were built, so a chosen item travels the user's path.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

bool hasId(const QAction* action) {
    return action->data().isValid();
}

USHORT idOf(const QAction* action) {
    return static_cast<USHORT>(action->data().toUInt());
}

QMenuBar* menuBarOf(HWND frame) {
    return qobject_cast<QMenuBar*>(pm::widgetOf(WinWindowFromID(frame, FID_MENU)));
}

// Visits the menu's actions depth-first, in the order they are shown.
void visit(const QList<QAction*>& actions, int level, const std::function<void(QAction*, int)>& f) {
    for (QAction* a : actions) {
        if (!hasId(a)) continue;
        f(a, level);
        if (QMenu* sub = a->menu()) visit(sub->actions(), level + 1, f);
    }
}

std::vector<QAction*> acceleratorActions(HWND frame) {
    std::vector<QAction*> out;
    if (frame == nullptr || frame->kind() != pm::WindowKind::Frame) return out;
    if (QWidget* w = frame->widget()) {
        for (QAction* a : w->actions())
            if (hasId(a)) out.push_back(a);
    }
    return out;
}

}  // namespace

std::vector<BuiltMenuItem> PmMenuItems(HWND frame) {
    std::vector<BuiltMenuItem> items;
    if (QMenuBar* bar = menuBarOf(frame)) {
        visit(bar->actions(), 0, [&items](QAction* a, int level) {
            items.push_back(
                BuiltMenuItem{a->text().toStdString(), idOf(a), level, a->isSeparator()});
        });
    }
    return items;
}

std::vector<BuiltShortcut> PmShortcuts(HWND frame) {
    std::vector<BuiltShortcut> keys;
    for (QAction* a : acceleratorActions(pm::isWindow(frame) ? frame : nullptr))
        keys.push_back(BuiltShortcut{
            a->shortcut().toString(QKeySequence::PortableText).toStdString(), idOf(a)});
    return keys;
}

void PmChooseMenuItem(HWND frame, USHORT commandId) {
    if (!pm::isWindow(frame)) return;
    QAction* chosen = nullptr;
    if (QMenuBar* bar = menuBarOf(frame)) {
        visit(bar->actions(), 0, [&](QAction* a, int) {
            if (chosen == nullptr && idOf(a) == commandId && a->menu() == nullptr &&
                !a->isSeparator())
                chosen = a;
        });
    }
    // A command with no menu entry is reached through its accelerator.
    if (chosen == nullptr) {
        for (QAction* a : acceleratorActions(frame))
            if (chosen == nullptr && idOf(a) == commandId) chosen = a;
    }
    if (chosen == nullptr) return;
    chosen->trigger();
    // The command is posted; serve it so it has reached the procedure on return.
    pm::processPending();
}

void PmTurnWheel(HWND client, int notches) {
    if (!pm::isWindow(client)) return;
    QWidget* widget = pm::widgetOf(client);
    if (widget == nullptr) return;
    const QPointF at(1, 1);
    QWheelEvent turn(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &turn);
    pm::processPending();
}
