// Read-only spin buttons: a value from a text array or between numeric limits,
// stepped with the arrows and the Up and Down keys, never typed. Only the line
// edit is read-only; the spin box itself stays editable so its arrows work.
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pm_controls.h"
#include "platform/pm_win.h"

namespace {

class SpinBox final : public QSpinBox {
  public:
    explicit SpinBox(QWidget* parent) : QSpinBox(parent) {
        lineEdit()->setReadOnly(true);
        setWrapping(true);
        setRange(0, 0);
    }

    void setItems(std::vector<std::string> items) {
        items_ = std::move(items);
        isArray_ = true;
        const int last = std::max(0, static_cast<int>(items_.size()) - 1);
        changeQuietly([&] {
            setRange(0, last);
            setValue(0);  // a new array starts at its first item
        });
    }

    void setLimits(int lower, int upper) {
        isArray_ = false;
        items_.clear();
        // A value outside the new limits goes to the nearer one (Qt would wrap it).
        const int high = std::max(lower, upper);
        const int kept = std::clamp(value(), lower, high);
        changeQuietly([&] {
            setRange(lower, high);
            setValue(kept);
        });
    }

    std::string currentText() const { return textFromValue(value()).toStdString(); }

  protected:
    QString textFromValue(int v) const override {
        if (!isArray_) return QString::number(v);
        if (v < 0 || static_cast<std::size_t>(v) >= items_.size()) return {};
        return QString::fromStdString(items_[static_cast<std::size_t>(v)]);
    }
    int valueFromText(const QString& text) const override {
        if (!isArray_) return text.toInt();
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (QString::fromStdString(items_[i]) == text) return static_cast<int>(i);
        return value();
    }
    QValidator::State validate(QString& text, int&) const override {
        // Nothing can be typed: what is shown is always one of the values.
        return text == textFromValue(value()) ? QValidator::Acceptable : QValidator::Invalid;
    }

  private:
    // Qt would announce the intermediate values of a range change; the owner
    // hears once, and only when the value really changed.
    template <typename F>
    void changeQuietly(F&& change) {
        const int before = value();
        {
            const QSignalBlocker block(this);
            change();
        }
        // The shown text depends on the items, which Qt does not know changed.
        setPrefix(prefix());
        if (value() != before) emit valueChanged(value());
    }

    std::vector<std::string> items_;
    bool isArray_ = false;
};

class SpinWindow final : public WindowObject {
  public:
    SpinWindow(const ControlTemplate& t, QWidget* parent)
        : WindowObject(pm::WindowKind::SpinButton, t.id), spin_(new SpinBox(parent)) {
        setWidget(spin_);
        QObject::connect(spin_, &QSpinBox::valueChanged, context(), [this](int) {
            HWND to = owner() != nullptr ? owner() : this->parent();
            pm::sendFromEvent(to, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(id()), SPBN_CHANGE),
                              MPFROMHWND(this));
        });
    }

    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2) override {
        if (!spin_) return 0;
        switch (msg) {
            case SPBM_SETARRAY:
                return setArray(PVOIDFROMMP<const char* const>(mp1), LONGFROMMP(mp2));
            case SPBM_SETLIMITS:
                spin_->setLimits(LONGFROMMP(mp2), LONGFROMMP(mp1));
                return 1;
            case SPBM_SETCURRENTVALUE: {
                // A value outside the limits (or the array) is refused, as typed text would be.
                const LONG v = LONGFROMMP(mp1);
                if (v < spin_->minimum() || v > spin_->maximum()) return 0;
                spin_->setValue(v);
                return 1;
            }
            case SPBM_QUERYVALUE:
                return queryValue(mp1, SHORT1FROMMP(mp2));
            default:
                return WindowObject::message(msg, mp1, mp2);
        }
    }

    std::string text() const override { return spin_ ? spin_->currentText() : std::string(); }

  private:
    MRESULT setArray(const char* const* items, LONG count) {
        if (items == nullptr && count > 0) return 0;
        std::vector<std::string> copy;
        for (LONG i = 0; i < count; ++i) copy.emplace_back(items[i] != nullptr ? items[i] : "");
        spin_->setItems(std::move(copy));
        return 1;
    }

    MRESULT queryValue(MPARAM where, USHORT size) const {
        if (where == 0) return 0;
        if (size == 0) {
            // Without a buffer size the answer is the number (the index for an array).
            *PVOIDFROMMP<LONG>(where) = spin_->value();
            return 1;
        }
        const std::string t = spin_->currentText();
        const std::size_t n = std::min<std::size_t>(t.size(), size - 1u);
        char* buffer = PVOIDFROMMP<char>(where);
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
        return 1;
    }

    QPointer<SpinBox> spin_;
};

}  // namespace

namespace pm {

std::unique_ptr<WindowObject> makeSpinButton(const ControlTemplate& t, QWidget* parent) {
    return std::make_unique<SpinWindow>(t, parent);
}

}  // namespace pm
