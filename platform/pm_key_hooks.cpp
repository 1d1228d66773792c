// Test hooks for the keyboard: a key goes to the control that has the focus in
// its window, and travels on as Qt passes it (to the dialog when the control
// ignores it), so a test walks a dialog as a person with a keyboard would.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

struct KeyOf {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

bool keyOf(USHORT virtualKey, KeyOf& out) {
    switch (virtualKey) {
        case VK_TAB:
            out = {Qt::Key_Tab, Qt::NoModifier, "\t"};
            return true;
        case VK_BACKTAB:
            out = {Qt::Key_Backtab, Qt::ShiftModifier, ""};
            return true;
        case VK_UP:
            out = {Qt::Key_Up, Qt::NoModifier, ""};
            return true;
        case VK_DOWN:
            out = {Qt::Key_Down, Qt::NoModifier, ""};
            return true;
        case VK_NEWLINE:
            out = {Qt::Key_Return, Qt::NoModifier, "\r"};
            return true;
        case VK_ESC:
            out = {Qt::Key_Escape, Qt::NoModifier, "\x1b"};
            return true;
        default:
            return false;
    }
}

QWidget* focusedIn(HWND window) {
    QWidget* top = pm::widgetOf(pm::topLevelOf(window));
    if (top == nullptr) return nullptr;
    return top->focusWidget() != nullptr ? top->focusWidget() : top;
}

}  // namespace

void PmPressKey(HWND window, USHORT virtualKey) {
    KeyOf k{};
    QWidget* target = focusedIn(window);
    if (target == nullptr || !keyOf(virtualKey, k)) return;
    const QString text = QString::fromLatin1(k.text);
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* now = focusedIn(window)) {
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, text);
        QApplication::sendEvent(now, &release);
    }
    pm::processPending();
}

ULONG PmFocusId(HWND window) {
    QWidget* focused = focusedIn(window);
    if (focused == nullptr || focused == pm::widgetOf(pm::topLevelOf(window))) return 0;
    return pm::windowId(pm::windowFromWidget(focused));
}
