// The frame's vertical scroll bar. The program owns its position: a user action
// is only reported (WM_VSCROLL to the client) and the thumb goes back to the
// program's position at once; SBM_SETPOS and SBM_SETSCROLLBAR move it.
// QScrollBar moves its own value on every action, so each action is undone
// from the stored position with the bar's signals blocked.
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/pm_controls.h"
#include "platform/pm_win.h"

namespace {

class ScrollBarWindow final : public WindowObject {
  public:
    ScrollBarWindow(ULONG id, QWidget* parent, HWND notify)
        : WindowObject(pm::WindowKind::ScrollBar, id), notify_(notify) {
        bar_ = new QScrollBar(Qt::Vertical, parent);
        bar_->setTracking(false);
        // Keys belong to the client and the accelerators, never to the bar.
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->setContextMenuPolicy(Qt::NoContextMenu);
        setWidget(bar_);
        sync();
        QObject::connect(bar_, &QAbstractSlider::actionTriggered, context(),
                         [this](int action) { onAction(action); });
        QObject::connect(bar_, &QAbstractSlider::sliderMoved, context(),
                         [this](int position) { report(SB_SLIDERTRACK, position); });
        QObject::connect(bar_, &QAbstractSlider::sliderReleased, context(), [this] {
            const int released = bar_->sliderPosition();
            sync();
            report(SB_SLIDERPOSITION, released);
        });
    }

    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2) override {
        switch (msg) {
            case SBM_SETPOS:
                position_ = clamp(LONGFROMMP(mp1));
                sync();
                return 1;
            case SBM_QUERYPOS:
                return MRFROMLONG(position_);
            case SBM_SETSCROLLBAR:
                first_ = LONGFROMMP(mp2);
                last_ = std::max(first_, LONG2FROMMP(mp2));
                position_ = clamp(LONGFROMMP(mp1));
                sync();
                return 1;
            case SBM_SETTHUMBSIZE:
                visible_ = std::max<LONG>(0, LONGFROMMP(mp1));
                total_ = std::max<LONG>(0, LONG2FROMMP(mp1));
                sync();
                return 1;
            case SBM_QUERYRANGE:
                return MPFROM2LONG(first_, last_);
            default:
                return WindowObject::message(msg, mp1, mp2);
        }
    }

    // Reports a command with the given position and puts the thumb back.
    void report(USHORT command, LONG position) {
        pm::sendFromEvent(notify_, WM_VSCROLL, MPFROMSHORT(static_cast<USHORT>(id())),
                          MPFROMSCROLL(position, command));
    }
    void reportAtCurrent(USHORT command) { report(command, position_); }

  private:
    LONG clamp(LONG p) const { return std::clamp(p, first_, last_); }

    void sync() {
        if (!bar_) return;
        const QSignalBlocker block(bar_);
        bar_->setRange(first_, last_);
        // The thumb shows the visible lines out of the total.
        bar_->setPageStep(visible_);
        bar_->setValue(position_);
        if (!bar_->isSliderDown()) bar_->setSliderPosition(position_);
    }

    void onAction(int action) {
        const int moved = bar_->sliderPosition();
        USHORT command = 0;
        LONG at = position_;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                command = SB_LINEUP;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                command = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                command = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                command = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderToMinimum:
            case QAbstractSlider::SliderToMaximum:
                command = SB_SLIDERPOSITION;
                at = moved;
                break;
            case QAbstractSlider::SliderMove:
                // A drag is reported by sliderMoved and sliderReleased.
                if (bar_->isSliderDown()) return;
                command = SB_SLIDERPOSITION;
                at = moved;
                break;
            default:
                return;
        }
        // Undo Qt's own move before the program hears of it, so that what it
        // queries is its own position.
        sync();
        HWND self = this;
        report(command, at);
        if (pm::isWindow(self)) sync();
    }

    LONG first_ = 0;
    LONG last_ = 0;
    LONG position_ = 0;
    LONG visible_ = 0;
    LONG total_ = 0;
    HWND notify_;
    QPointer<QScrollBar> bar_;
};

}  // namespace

namespace pm {

std::unique_ptr<WindowObject> makeScrollBar(ULONG id, QWidget* parent, HWND notify) {
    return std::make_unique<ScrollBarWindow>(id, parent, notify);
}

void scrollBarUserCommand(HWND scrollBar, USHORT command) {
    if (auto* bar = dynamic_cast<ScrollBarWindow*>(isWindow(scrollBar) ? scrollBar : nullptr))
        bar->reportAtCurrent(command);
}

}  // namespace pm
