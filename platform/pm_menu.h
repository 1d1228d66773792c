// Building a frame's action bar and accelerators from the resource templates.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QString>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pm_resources.h"
#include "platform/pm_types.h"

namespace pm {

// '~' becomes Qt's mnemonic mark '&' (a literal '&' is doubled); the '\t' that
// starts the key hint stays, and Qt shows what follows it right-aligned.
QString menuText(std::string_view text);

// The key of an accelerator entry; empty when the layer has no such key.
QKeySequence acceleratorKeys(const AccelTemplate& accel);

// Fills the bar. Each item posts WM_COMMAND(id, CMDSRC_MENU) to target.
// Every action (submenu titles included) carries its id as data.
void buildMenuBar(QMenuBar* bar, std::span<const MenuItemTemplate> items, HWND target,
                  QObject* context);

// Adds one window-wide action per entry to the frame widget; each posts
// WM_COMMAND(command, CMDSRC_ACCELERATOR) to target.
std::vector<QAction*> buildAccelerators(QWidget* frame, std::span<const AccelTemplate> table,
                                        HWND target, QObject* context);

// Opens the bar's first enabled pull-down with its first item highlighted, for
// the keyboard: Up and Down move in it, Left and Right to the other pull-downs.
void openMenuBar(QMenuBar* bar);

}  // namespace pm
