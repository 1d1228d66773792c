// Window words, relations, texts and geometry. Rectangles and positions are in
// the layer's coordinates (origin lower-left); Qt's y is converted here only.
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/pm_internal.h"
#include "platform/pm_win.h"

namespace {

constexpr LONG kBytesPerWord = 4;  // the program stores one pointer in each 4 bytes

QSize desktopSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(0, 0);
}

int parentHeight(const QWidget* w) {
    if (w->isWindow() || w->parentWidget() == nullptr) return desktopSize().height();
    return w->parentWidget()->height();
}

void** wordSlot(HWND hwnd, LONG index) {
    if (!pm::isWindow(hwnd) || index < 0 || index % kBytesPerWord != 0) return nullptr;
    const auto slot = static_cast<std::size_t>(index / kBytesPerWord);
    if (slot >= hwnd->words.size()) return nullptr;
    return &hwnd->words[slot];
}

}  // namespace

bool WinSetWindowPtr(HWND hwnd, LONG index, void* p) {
    void** slot = wordSlot(hwnd, index);
    if (slot == nullptr) return false;
    *slot = p;
    return true;
}

void* WinQueryWindowPtr(HWND hwnd, LONG index) {
    void** slot = wordSlot(hwnd, index);
    return slot != nullptr ? *slot : nullptr;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    if (!pm::isWindow(hwnd)) return nullptr;
    switch (relation) {
        case QW_PARENT:
            return hwnd->parent();
        case QW_OWNER:
            return hwnd->owner();
        default:
            return nullptr;
    }
}

HWND WinWindowFromID(HWND parent, ULONG id) {
    return pm::isWindow(parent) ? parent->childWithId(id) : nullptr;
}

bool WinSetWindowText(HWND hwnd, std::string_view text) {
    return pm::isWindow(hwnd) && hwnd->setText(text);
}

std::string WinQueryWindowText(HWND hwnd) {
    return pm::isWindow(hwnd) ? hwnd->text() : std::string();
}

bool WinInvalidateRect(HWND hwnd, const RECTL* rect, bool includeChildren) {
    QWidget* w = pm::widgetOf(hwnd);
    if (w == nullptr) return false;
    if (rect == nullptr) {
        w->update();
    } else {
        w->update(QRect(rect->xLeft, w->height() - rect->yTop, rect->xRight - rect->xLeft,
                        rect->yTop - rect->yBottom));
    }
    if (includeChildren) {
        for (const auto& child : hwnd->children())
            if (QWidget* cw = child->widget()) cw->update();
    }
    return true;
}

bool WinUpdateWindow(HWND hwnd) {
    QWidget* w = pm::widgetOf(hwnd);
    if (w == nullptr) return false;
    if (!w->isVisible()) return true;  // nothing of it is on screen to paint
    const QWindow* handle = w->window()->windowHandle();
    if (handle != nullptr && handle->isExposed()) {
        w->repaint();
    } else {
        // Shown but not yet on screen (the desktop has not answered): the
        // procedure still paints now, as the program expects, into a copy.
        QImage copy(w->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        w->render(&copy);
    }
    return true;
}

bool WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    if (rect == nullptr || !pm::isWindow(hwnd)) return false;
    QSize size;
    if (hwnd == HWND_DESKTOP) {
        size = desktopSize();
    } else if (const QWidget* w = hwnd->widget()) {
        size = w->size();
    } else {
        return false;
    }
    *rect = RECTL{0, 0, size.width(), size.height()};
    return true;
}

bool WinQueryWindowPos(HWND hwnd, SWP* swp) {
    if (swp == nullptr || !pm::isWindow(hwnd)) return false;
    if (hwnd == HWND_DESKTOP) {
        const QSize s = desktopSize();
        *swp = SWP{0, 0, s.width(), s.height()};
        return true;
    }
    const QWidget* w = hwnd->widget();
    if (w == nullptr) return false;
    const QRect g = w->geometry();
    *swp = SWP{g.x(), parentHeight(w) - g.y() - g.height(), g.width(), g.height()};
    return true;
}

bool WinSetWindowPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy) {
    QWidget* w = pm::widgetOf(hwnd);
    if (w == nullptr || cx < 0 || cy < 0) return false;
    if (hwnd->kind() == pm::WindowKind::Client) {
        // The client's size comes from its frame: grow the frame by the difference.
        QWidget* frame = w->window();
        frame->resize(frame->size() + QSize(cx - w->width(), cy - w->height()));
        if (frame->layout() != nullptr) frame->layout()->activate();
        return true;
    }
    if (w->isWindow()) {
        // Top-level windows: the size is the program's, the place the desktop's.
        w->resize(cx, cy);
        return true;
    }
    w->setGeometry(x, parentHeight(w) - y - cy, cx, cy);
    return true;
}
