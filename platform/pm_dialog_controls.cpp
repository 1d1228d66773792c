// Static texts and push buttons of dialog templates.
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "platform/pm_controls.h"
#include "platform/pm_win.h"

namespace {

// A string_view need not end in a null, so its length goes along with the pointer. The bytes are
// read as UTF-8.
QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

class StaticWindow final : public WindowObject {
  public:
    StaticWindow(const ControlTemplate& t, QWidget* parent)
        : WindowObject(pm::WindowKind::Static, t.id), label_(new QLabel(qtext(t.text), parent)) {
        const Qt::Alignment horizontal =
            (t.style & DT_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft;
        label_->setAlignment(horizontal | Qt::AlignVCenter);
        // Plain text keeps a label whose text looks like markup from being rendered as rich text.
        label_->setTextFormat(Qt::PlainText);
        setWidget(label_);
    }
    std::string text() const override {
        return label_ ? label_->text().toStdString() : std::string();
    }
    bool setText(std::string_view text) override {
        if (!label_) return false;
        label_->setText(qtext(text));
        return true;
    }

  private:
    // Becomes null when Qt deletes the label, for instance together with its parent widget. text()
    // then gives an empty string and setText() returns false.
    QPointer<QLabel> label_;
};

class PushButtonWindow final : public WindowObject {
  public:
    PushButtonWindow(const ControlTemplate& t, QWidget* parent)
        : WindowObject(pm::WindowKind::PushButton, t.id),
          button_(new QPushButton(qtext(t.text), parent)) {
        // Focus never makes another button the default: Enter is the dialog's
        // to give, to the template's default button when there is one.
        button_->setAutoDefault(false);
        button_->setDefault((t.style & BS_DEFAULT) != 0);
        setWidget(button_);
        // The owner is looked up at the click, not here, because loadDialog calls setOwner only
        // after the control is built. Without an owner the command goes to the parent window;
        // this-> is needed because the constructor's parameter hides the method. The command is
        // posted, so the procedure has not yet seen it when click() returns, and PmClickButton
        // therefore serves the queue afterwards.
        QObject::connect(button_, &QPushButton::clicked, context(), [this] {
            HWND to = owner() != nullptr ? owner() : this->parent();
            WinPostMsg(to, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(id())),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        });
    }
    std::string text() const override {
        return button_ ? button_->text().toStdString() : std::string();
    }
    bool setText(std::string_view text) override {
        if (!button_) return false;
        button_->setText(qtext(text));
        return true;
    }

  private:
    QPointer<QPushButton> button_;
};

}  // namespace

namespace pm {

std::unique_ptr<WindowObject> makeStatic(const ControlTemplate& t, QWidget* parent) {
    return std::make_unique<StaticWindow>(t, parent);
}

std::unique_ptr<WindowObject> makePushButton(const ControlTemplate& t, QWidget* parent) {
    return std::make_unique<PushButtonWindow>(t, parent);
}

}  // namespace pm
