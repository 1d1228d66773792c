// Presentation spaces: QPainter on the client widget during its paint event,
// or on an offscreen image of the window's size when a procedure paints at
// another time (a test sending WM_PAINT), so that the records still fill.
// The layer's coordinates have their origin at the lower-left corner; a RECTL
// becomes a Qt rectangle here and nowhere else.
#include "platform/pm_paint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <unordered_map>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

struct PresentationSpace {
    HWND window = nullptr;
    int height = 0;  // of the window, to turn the layer's y into Qt's
    std::unique_ptr<QImage> image;
    QPainter painter;
};

namespace {

struct PaintState {
    QWidget* eventWidget = nullptr;  // set while the widget's paint event runs
    QRect updateRect;
    std::unique_ptr<PresentationSpace> open;
    std::vector<DrawnText> lastPaint;
};

std::unordered_map<const WindowObject*, PaintState>& states() {
    static std::unordered_map<const WindowObject*, PaintState> map;
    return map;
}

// The state whose open presentation space hps is; null for one already ended,
// which is never dereferenced.
PaintState* stateOf(HPS hps) {
    if (hps == nullptr) return nullptr;
    for (auto& [window, state] : states())
        if (state.open.get() == hps) return &state;
    return nullptr;
}

QRect toQt(const RECTL& r, int height) {
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

RECTL fromQt(const QRect& r, int height) {
    return RECTL{r.x(), height - (r.y() + r.height()), r.x() + r.width(), height - r.y()};
}

QColor colourOf(LONG colour, const QColor& fallback) {
    switch (colour) {
        case CLR_WHITE:
            return Qt::white;
        case CLR_BLACK:
            return Qt::black;
        case CLR_DEFAULT:
            return fallback;
        default:
            // Any other value is a 0xRRGGBB colour.
            return colour >= 0 ? QColor::fromRgb(static_cast<QRgb>(colour)) : fallback;
    }
}

void endOpen(PaintState& state) {
    if (state.open && state.open->painter.isActive()) state.open->painter.end();
    state.open.reset();
}

}  // namespace

namespace pm {

PaintEventScope::PaintEventScope(HWND window, QWidget* widget, const QRect& updateRect)
    : window_(window) {
    PaintState& s = states()[window];
    s.eventWidget = widget;
    s.updateRect = updateRect;
}

PaintEventScope::~PaintEventScope() {
    auto it = states().find(window_);
    if (it == states().end()) return;
    endOpen(it->second);
    it->second.eventWidget = nullptr;
}

void forgetPaint(const WindowObject* window) {
    auto it = states().find(window);
    if (it == states().end()) return;
    endOpen(it->second);
    states().erase(it);
}

}  // namespace pm

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* paintRect) {
    QWidget* widget = pm::widgetOf(hwnd);
    if (widget == nullptr) return nullptr;
    PaintState& s = states()[hwnd];
    endOpen(s);
    s.lastPaint.clear();

    auto ps = std::make_unique<PresentationSpace>();
    ps->window = hwnd;
    ps->height = widget->height();
    QRect update = widget->rect();
    if (s.eventWidget == widget) {
        ps->painter.begin(widget);
        if (!s.updateRect.isEmpty()) update = s.updateRect;
    } else {
        ps->image =
            std::make_unique<QImage>(widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        ps->image->fill(Qt::white);
        ps->painter.begin(ps->image.get());
    }
    ps->painter.setFont(widget->font());
    ps->painter.setPen(Qt::black);
    if (paintRect != nullptr) *paintRect = fromQt(update, ps->height);
    s.open = std::move(ps);
    return s.open.get();
}

bool WinEndPaint(HPS hps) {
    PaintState* s = stateOf(hps);
    if (s == nullptr) return false;
    endOpen(*s);
    return true;
}

bool WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
    if (stateOf(hps) == nullptr || rect == nullptr) return false;
    hps->painter.fillRect(toQt(*rect, hps->height), colourOf(colour, Qt::white));
    return true;
}

bool GpiQueryFontMetrics(HPS hps, LONG, FONTMETRICS* metrics) {
    if (stateOf(hps) == nullptr || metrics == nullptr) return false;
    const QFontMetrics fm(hps->painter.font());
    metrics->lMaxBaselineExt = fm.lineSpacing();
    metrics->lAveCharWidth = fm.averageCharWidth();
    metrics->lMaxAscender = fm.ascent();
    metrics->lMaxDescender = fm.descent();
    return true;
}

LONG WinDrawText(HPS hps, LONG cch, const char* text, RECTL* rect, LONG foreground, LONG,
                 ULONG flags) {
    PaintState* s = stateOf(hps);
    if (s == nullptr || text == nullptr || rect == nullptr) return 0;
    const std::string_view shown =
        cch < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(cch));
    s->lastPaint.push_back(DrawnText{std::string(shown), *rect});

    const QRect target = toQt(*rect, hps->height);
    QPainter& p = hps->painter;
    p.save();
    p.setClipRect(target);
    // With DT_TEXTATTRS the presentation space's own colour is used: black.
    if ((flags & DT_TEXTATTRS) == 0) p.setPen(colourOf(foreground, Qt::black));
    const Qt::Alignment horizontal = (flags & DT_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft;
    p.drawText(target, static_cast<int>(horizontal | Qt::AlignTop | Qt::TextSingleLine),
               QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    p.restore();
    return static_cast<LONG>(shown.size());
}

const std::vector<DrawnText>& PmLastPaint(HWND hwnd) {
    static const std::vector<DrawnText> none;
    auto it = states().find(hwnd);
    return it != states().end() ? it->second.lastPaint : none;
}
