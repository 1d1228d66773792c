// Painting inside the layer: the widget's paint event opens a scope in which
// WinBeginPaint paints on the widget itself.
#pragma once

#include <QRect>
#include <QWidget>

#include "platform/pm_types.h"

namespace pm {

// While it lives, WinBeginPaint(window) paints on widget (inside its paintEvent).
// Ends a presentation space the procedure left open.
class PaintEventScope {
  public:
    PaintEventScope(HWND window, QWidget* widget, const QRect& updateRect);
    ~PaintEventScope();
    PaintEventScope(const PaintEventScope&) = delete;
    PaintEventScope& operator=(const PaintEventScope&) = delete;

  private:
    HWND window_;
};

// Drops the paint records and any open presentation space of a window going away.
void forgetPaint(const WindowObject* window);

}  // namespace pm
