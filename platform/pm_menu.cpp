// Action bar, pull-downs and cascades from the menu template, and accelerators.
// Commands are posted, as the window system does, so a command handler runs
// from the message loop and never inside Qt's menu or shortcut handling.
#include "platform/pm_menu.h"

#include <QMenu>
#include <QVariant>
#include <algorithm>

#include "platform/pm_constants.h"
#include "platform/pm_win.h"

namespace {

// Turns menu and accelerator templates into Qt actions that post WM_COMMAND to a target window.
// buildMenuBar walks a flat item list by level and lets addItem make each entry; buildAccelerators
// makes one action for each usable key. Both rely on connectCommand, which puts the command id in
// mp1 and its source, menu or accelerator, in mp2. The connection belongs to context, so deleting
// that object stops the posting even while the action lives on.
void connectCommand(QAction* action, USHORT id, USHORT source, HWND target, QObject* context) {
    QObject::connect(action, &QAction::triggered, context, [id, source, target] {
        WinPostMsg(target, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, 0));
    });
}

// Adds one item to a menu; returns the new menu when the item is a submenu.
QMenu* addItem(QWidget* menu, const MenuItemTemplate& item, HWND target, QObject* context) {
    // The menu must be a QMenuBar or a QMenu; exactly one of these two pointers is then set.
    auto* asBar = qobject_cast<QMenuBar*>(menu);
    auto* asMenu = qobject_cast<QMenu*>(menu);
    QAction* action = nullptr;
    QMenu* submenu = nullptr;
    // Tested first, so an item with both style bits becomes a separator.
    if ((item.style & MIS_SEPARATOR) != 0) {
        action = asBar != nullptr ? asBar->addSeparator() : asMenu->addSeparator();
    } else if ((item.style & MIS_SUBMENU) != 0) {
        submenu = asBar != nullptr ? asBar->addMenu(pm::menuText(item.text))
                                   : asMenu->addMenu(pm::menuText(item.text));
        // The action that stands for the submenu in its parent takes the id and the disabled state
        // below. It posts no command.
        action = submenu->menuAction();
    } else {
        action = asBar != nullptr ? asBar->addAction(pm::menuText(item.text))
                                  : asMenu->addAction(pm::menuText(item.text));
        connectCommand(action, item.id, CMDSRC_MENU, target, context);
    }
    action->setData(QVariant::fromValue<uint>(item.id));
    if ((item.attribute & MIA_DISABLED) != 0 && (item.style & MIS_SEPARATOR) == 0)
        action->setEnabled(false);
    return submenu;
}

}  // namespace

namespace pm {

// Turns the template's "~" mnemonic mark into Qt's "&" and doubles a real "&" so that it shows as
// text: "~Cut & paste" becomes "&Cut && paste".
QString menuText(std::string_view text) {
    QString out;
    for (char c : text) {
        if (c == '~') {
            out += QLatin1Char('&');
        } else if (c == '&') {
            out += QStringLiteral("&&");
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

// Returns an empty sequence for a key it has no mapping for; buildAccelerators skips such entries.
QKeySequence acceleratorKeys(const AccelTemplate& accel) {
    Qt::KeyboardModifiers mods;
    if ((accel.flags & AF_CONTROL) != 0) mods |= Qt::ControlModifier;
    int key = 0;
    if ((accel.flags & AF_VIRTUALKEY) != 0) {
        // Covers 24 function keys; VK_F1 + 2 maps to Qt::Key_F1 + 2, which is F3.
        constexpr USHORT kLastFunctionKey = VK_F1 + 23;
        if (accel.key == VK_PAGEUP) {
            key = Qt::Key_PageUp;
        } else if (accel.key == VK_PAGEDOWN) {
            key = Qt::Key_PageDown;
        } else if (accel.key >= VK_F1 && accel.key <= kLastFunctionKey) {
            key = Qt::Key_F1 + (accel.key - VK_F1);
        }
    } else if ((accel.flags & AF_CHAR) != 0) {
        const int c = accel.key;
        // Both cases give the same key: 's' and 'S' are each Key_A + 18, so with equal modifiers
        // they count as duplicates in buildAccelerators.
        if (c >= 'a' && c <= 'z') {
            key = Qt::Key_A + (c - 'a');
        } else if (c >= 'A' && c <= 'Z') {
            key = Qt::Key_A + (c - 'A');
        } else if (c >= '0' && c <= '9') {
            key = Qt::Key_0 + (c - '0');
        }
    }
    if (key == 0) return {};
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

// Items must come in reading order, each submenu directly followed by its contents. An item whose
// parent is not a submenu, or whose level is above 2, is left out.
void buildMenuBar(QMenuBar* bar, std::span<const MenuItemTemplate> items, HWND target,
                  QObject* context) {
    QMenu* pulldown = nullptr;  // the current level-1 menu
    QMenu* cascade = nullptr;   // the current level-2 menu
    for (const MenuItemTemplate& item : items) {
        if (item.level == 0) {
            pulldown = addItem(bar, item, target, context);
            // Without this, a stray level-2 item under the new title would land in the previous
            // title's cascade.
            cascade = nullptr;
        } else if (item.level == 1 && pulldown != nullptr) {
            // Becomes null again after a plain command or separator, which closes the cascade
            // before it.
            cascade = addItem(pulldown, item, target, context);
        } else if (item.level == 2 && cascade != nullptr) {
            addItem(cascade, item, target, context);
        }
    }
}

void openMenuBar(QMenuBar* bar) {
    if (bar == nullptr || !bar->isVisible()) return;
    for (QAction* title : bar->actions()) {
        if (title->isSeparator() || !title->isEnabled() || !title->isVisible()) continue;
        // Opens the title's pull-down too, not just the highlight.
        bar->setActiveAction(title);
        if (QMenu* pulldown = title->menu()) {
            for (QAction* item : pulldown->actions()) {
                if (item->isSeparator() || !item->isEnabled()) continue;
                // Highlights the first usable item so that the keyboard can act at once; with none
                // usable, the menu opens without a highlight.
                pulldown->setActiveAction(item);
                break;
            }
        }
        return;
    }
}

// Returns the actions in table order; the frame widget owns them, not the caller.
std::vector<QAction*> buildAccelerators(QWidget* frame, std::span<const AccelTemplate> table,
                                        HWND target, QObject* context) {
    std::vector<QAction*> actions;
    for (const AccelTemplate& accel : table) {
        const QKeySequence keys = acceleratorKeys(accel);
        // Two actions on one key would make Qt fire neither: the first entry wins.
        const bool taken = std::any_of(actions.begin(), actions.end(),
                                       [&keys](const QAction* a) { return a->shortcut() == keys; });
        if (keys.isEmpty() || taken) continue;
        auto* action = new QAction(frame);  // owned by the frame widget
        action->setShortcut(keys);
        // The key works wherever the focus is within the frame's window.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(QVariant::fromValue<uint>(accel.command));
        connectCommand(action, accel.command, CMDSRC_ACCELERATOR, target, context);
        // Being a child of the frame is not enough: the shortcut works only once the action is
        // added to a widget.
        frame->addAction(action);
        actions.push_back(action);
    }
    return actions;
}

}  // namespace pm
