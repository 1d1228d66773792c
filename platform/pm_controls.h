// Factories of the layer's controls, for the frame and the dialog builder.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/pm_internal.h"
#include "platform/pm_resources.h"

namespace pm {

// The frame's vertical scroll bar: its position moves only when the program sets
// it; user actions become WM_VSCROLL messages sent to notify (the client).
std::unique_ptr<WindowObject> makeScrollBar(ULONG id, QWidget* parent, HWND notify);
// Reports a user scroll command as the scroll bar would (used for the wheel).
void scrollBarUserCommand(HWND scrollBar, USHORT command);

// Dialog controls. Notifications (WM_CONTROL, WM_COMMAND) go to the control's owner.
std::unique_ptr<WindowObject> makeStatic(const ControlTemplate& t, QWidget* parent);
std::unique_ptr<WindowObject> makePushButton(const ControlTemplate& t, QWidget* parent);
std::unique_ptr<WindowObject> makeSpinButton(const ControlTemplate& t, QWidget* parent);
std::unique_ptr<WindowObject> makeSlider(const ControlTemplate& t, QWidget* parent);

}  // namespace pm
