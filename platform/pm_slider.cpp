// Horizontal sliders with one position per increment, tick marks and scale
// texts drawn under their ticks. Tick lengths are remembered for the program
// (Qt draws every tick alike).
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <map>
#include <string>

#include "platform/pm_controls.h"
#include "platform/pm_win.h"

namespace {

// Backs a slider control with a QSlider that has a row of texts below it. SliderWindow answers the
// SLM_ messages and keeps the texts and tick sizes; ScaleSlider lays out the QSlider and paints
// the texts, reading them through a pointer into SliderWindow's map, and TickSlider tells it where
// a tick falls. In the other direction, valueChanged becomes a WM_CONTROL message. The map must
// outlive that pointer, so SliderWindow's destructor takes it back first.
class TickSlider final : public QSlider {
  public:
    explicit TickSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
    // Where Qt draws the tick of value v, in this widget's x.
    int tickX(int v) const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const int length = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
        const int available = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
        // The handle's near edge travels over the available space, so half its length is added to
        // reach its centre: with 200 pixels available and a handle of 10, value 5 of 0 to 10 lies
        // at 100 + 5 = 105.
        return QStyle::sliderPositionFromValue(minimum(), maximum(), v, available) + length / 2;
    }
};

class ScaleSlider final : public QWidget {
  public:
    ScaleSlider(int increments, QWidget* parent) : QWidget(parent), slider_(new TickSlider(this)) {
        // Positions count from 0, so 11 increments give 0 to 10; 0 increments still give the valid
        // range 0 to 0.
        slider_->setRange(0, std::max(0, increments - 1));
        slider_->setSingleStep(1);
        slider_->setPageStep(1);
        slider_->setTickInterval(1);
        slider_->setTickPosition(QSlider::TicksBelow);
        setFocusProxy(slider_);
    }
    QSlider* slider() const { return slider_; }
    void setScale(const std::map<int, std::string>* scale) {
        scale_ = scale;
        update();
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // The slider takes the top; the scale texts get one text line below it.
        const int textHeight = fontMetrics().height();
        // When the box is too low for both, the slider gives way: height 40 with a text line of 16
        // leaves it 24, even if its hint is 30.
        const int sliderHeight =
            std::max(0, std::min(slider_->sizeHint().height(), height() - textHeight));
        slider_->setGeometry(0, 0, width(), sliderHeight);
    }
    void paintEvent(QPaintEvent*) override {
        if (scale_ == nullptr || scale_->empty()) return;
        QPainter p(this);
        const int top = slider_->geometry().bottom() + 1;
        const int lineHeight = fontMetrics().height();
        for (const auto& [tick, text] : *scale_) {
            const QString s = QString::fromStdString(text);
            const int w = fontMetrics().horizontalAdvance(s);
            const int centre = slider_->x() + slider_->tickX(tick);
            // Texts near the ends are pushed inward: in a width of 200, a text 20 wide centred on
            // 195 starts at 180, not 185. The inner max keeps clamp's upper bound from dropping
            // below 0 when a text is wider than the box.
            const int left = std::clamp(centre - w / 2, 0, std::max(0, width() - w));
            p.drawText(QRect(left, top, w, lineHeight), Qt::AlignCenter, s);
        }
    }

  private:
    TickSlider* slider_;
    const std::map<int, std::string>* scale_ = nullptr;
};

class SliderWindow final : public WindowObject {
  public:
    SliderWindow(const ControlTemplate& t, QWidget* parent)
        : WindowObject(pm::WindowKind::Slider, t.id),
          box_(new ScaleSlider(t.sliderIncrements, parent)) {
        setWidget(box_);
        box_->setScale(&scale_);
        // Fires for moves by the user and for SLM_SETSLIDERINFO alike, but not when the value
        // stays the same.
        QObject::connect(box_->slider(), &QSlider::valueChanged, context(), [this](int v) {
            HWND to = owner() != nullptr ? owner() : this->parent();
            pm::sendFromEvent(to, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(id()), SLN_CHANGE),
                              MPFROMLONG(v));
        });
    }
    ~SliderWindow() override {
        if (box_) box_->setScale(nullptr);
    }

    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2) override {
        // box_ turns null by itself if Qt deletes the widget first, for instance along with its
        // parent.
        if (!box_) return 0;
        QSlider* s = box_->slider();
        const USHORT first = SHORT1FROMMP(mp1);
        switch (msg) {
            case SLM_SETTICKSIZE:
                if (first == SMA_SETALLTICKS) {
                    allTicks_ = SHORT2FROMMP(mp1);
                    tickSizes_.clear();
                } else if (first <= s->maximum()) {
                    tickSizes_[first] = SHORT2FROMMP(mp1);
                } else {
                    return 0;
                }
                return 1;
            case SLM_QUERYTICKSIZE: {
                auto it = tickSizes_.find(first);
                return it != tickSizes_.end() ? it->second : allTicks_;
            }
            case SLM_SETSCALETEXT: {
                if (first > s->maximum()) return 0;
                const char* text = PVOIDFROMMP<const char>(mp2);
                if (text != nullptr) {
                    scale_[first] = text;
                } else {
                    scale_.erase(first);
                }
                box_->update();
                return 1;
            }
            case SLM_QUERYSCALETEXT: {
                auto it = scale_.find(first);
                // The caller gets a pointer into the stored string, good until this tick's text is
                // set again or erased or the window goes away; changes to other ticks leave it
                // alone.
                return it != scale_.end() ? MPFROMP(it->second.c_str()) : 0;
            }
            case SLM_QUERYSLIDERINFO:
                if (first != SMA_SLIDERARMPOSITION) return 0;
                return MRFROMSHORT(static_cast<USHORT>(s->value()));
            case SLM_SETSLIDERINFO:
                if (first != SMA_SLIDERARMPOSITION) return 0;
                s->setValue(LONGFROMMP(mp2));  // kept inside the increments by Qt
                return 1;
            default:
                return WindowObject::message(msg, mp1, mp2);
        }
    }

  private:
    QPointer<ScaleSlider> box_;
    std::map<int, std::string> scale_;
    std::map<int, USHORT> tickSizes_;
    USHORT allTicks_ = 0;
};

}  // namespace

namespace pm {

std::unique_ptr<WindowObject> makeSlider(const ControlTemplate& t, QWidget* parent) {
    return std::make_unique<SliderWindow>(t, parent);
}

}  // namespace pm
