// Dialogs built from templates, and the dialog operations. The dialog procedure
// decides everything: Esc and Close only send it DID_CANCEL, and the dialog
// ends when the procedure calls WinDismissDlg. Enter presses the template's
// default button; in a dialog without one, it presses the focused push button.
//
// WinLoadDlg shows the dialog at once, not modal, so a test can drive it as a
// person would (keys, clicks); WinProcessDlg then makes it modal and runs it.
// Dialogs appear centred over their owner's window (the desktop when none).
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/pm_controls.h"
#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

class DialogWindow;

class DialogWidget final : public QDialog {
  public:
    DialogWidget(DialogWindow* window, QWidget* parent, bool titled)
        : QDialog(parent, titled ? Qt::Dialog : Qt::Dialog | Qt::FramelessWindowHint),
          window_(window),
          titled_(titled) {}
    void detach() { window_ = nullptr; }

    // Esc lands here (QDialog's key handling); the procedure hears DID_CANCEL.
    void reject() override { cancel(CMDSRC_ACCELERATOR); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        cancel(CMDSRC_OTHER);
    }
    // Buttons leave Enter to the dialog (they are never auto-default), so it
    // lands here whichever control has the focus.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && !hasDefaultButton()) {
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
                focused != nullptr && focused->isVisible() && focused->isEnabled()) {
                focused->click();
                return;
            }
        }
        QDialog::keyPressEvent(event);
    }

  private:
    bool hasDefaultButton() const {
        const auto buttons = findChildren<QPushButton*>();
        return std::any_of(buttons.begin(), buttons.end(),
                           [](const QPushButton* b) { return b->isDefault() && b->isVisible(); });
    }
    void cancel(USHORT source);
    DialogWindow* window_;
    bool titled_;
};

class DialogWindow final : public WindowObject {
  public:
    DialogWindow(ULONG id, PFNWP proc) : WindowObject(pm::WindowKind::Dialog, id) {
        procedure = proc;
    }
    ~DialogWindow() override {
        if (auto* w = dynamic_cast<DialogWidget*>(widget())) w->detach();
    }
    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2) override {
        if (procedure != nullptr) return procedure(this, msg, mp1, mp2);
        return WinDefDlgProc(this, msg, mp1, mp2);
    }
    bool dismissed = false;
    ULONG result = 0;
};

void DialogWidget::cancel(USHORT source) {
    if (window_ != nullptr && !window_->destroying && !window_->dismissed)
        WinPostMsg(window_, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(DID_CANCEL)),
                   MPFROM2SHORT(source, 0));
}

DialogWindow* asDialog(HWND hwnd) {
    return pm::isWindow(hwnd) ? dynamic_cast<DialogWindow*>(hwnd) : nullptr;
}

const DialogTemplate* findTemplate(HMODULE module, ULONG id) {
    const ResourceModule* m = pm::resolveModule(module);
    if (m == nullptr) return nullptr;
    auto it = std::find_if(m->dialogs.begin(), m->dialogs.end(),
                           [id](const auto& d) { return d.id == id; });
    return it != m->dialogs.end() ? &*it : nullptr;
}

// Dialog units: a quarter of the average character width across, an eighth of
// the character height up.
struct DialogUnits {
    int charWidth;
    int charHeight;
    int x(LONG du) const { return static_cast<int>(du) * charWidth / 4; }
    int y(LONG du) const { return static_cast<int>(du) * charHeight / 8; }
};

// The template counts up from the lower-left corner; Qt counts down from the top.
QRect controlRect(const DialogUnits& u, const DialogTemplate& d, const ControlTemplate& c) {
    const int top = u.y(d.cy - c.y - c.cy);
    const int bottom = u.y(d.cy - c.y);
    const int left = u.x(c.x);
    return QRect(left, top, u.x(c.x + c.cx) - left, bottom - top);
}

// A static text never clips: it grows to its text's width (centred texts on
// both sides) and stays inside the dialog.
QRect fitText(QRect r, const QString& text, const QFontMetrics& fm, bool centred, int dialogWidth) {
    const int needed = fm.horizontalAdvance(text) + 2;
    if (needed > r.width()) {
        const int extra = needed - r.width();
        r.setWidth(needed);
        if (centred) r.translate(-extra / 2, 0);
    }
    r.moveLeft(std::clamp(r.left(), 0, std::max(0, dialogWidth - r.width())));
    if (fm.height() > r.height()) {
        r.translate(0, -(fm.height() - r.height()) / 2);
        r.setHeight(fm.height());
    }
    return r;
}

std::unique_ptr<WindowObject> makeControl(const ControlTemplate& c, QWidget* parent) {
    switch (c.controlClass) {
        case ControlClass::Static:
            return pm::makeStatic(c, parent);
        case ControlClass::PushButton:
            return pm::makePushButton(c, parent);
        case ControlClass::SpinButton:
            return pm::makeSpinButton(c, parent);
        case ControlClass::Slider:
            return pm::makeSlider(c, parent);
    }
    return nullptr;
}

void placeOverOwner(QWidget* dialog, HWND owner) {
    QRect area;
    if (QWidget* top = pm::dialogParentWidget(owner); top != nullptr && top->isVisible()) {
        area = top->geometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (!area.isEmpty())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// Builds the dialog and its controls and sends WM_INITDLG; shown or not by the caller.
HWND loadDialog(HWND owner, PFNWP proc, HMODULE module, ULONG id, void* createParams) {
    const DialogTemplate* t = findTemplate(module, id);
    if (t == nullptr) return nullptr;

    auto object = std::make_unique<DialogWindow>(id, proc);
    const bool titled = (t->frameFlags & FCF_TITLEBAR) != 0;
    auto* dialog = new DialogWidget(object.get(), pm::dialogParentWidget(owner), titled);
    object->setWidget(dialog);
    HWND hwnd = pm::adoptTopLevel(std::move(object), owner);

    dialog->setWindowTitle(
        QString::fromUtf8(t->title.data(), static_cast<qsizetype>(t->title.size())));
    const QFontMetrics fm(dialog->font());
    const DialogUnits units{fm.averageCharWidth(), fm.height()};
    dialog->setFixedSize(units.x(t->cx), units.y(t->cy));

    QWidget* firstTabStop = nullptr;
    for (const ControlTemplate& c : t->controls) {
        std::unique_ptr<WindowObject> control = makeControl(c, dialog);
        if (control == nullptr) continue;
        control->setOwner(hwnd);
        QWidget* w = control->widget();
        QRect r = controlRect(units, *t, c);
        if (c.controlClass == ControlClass::Static)
            r = fitText(r, QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())),
                        fm, (c.style & DT_CENTER) != 0, dialog->width());
        w->setGeometry(r);
        w->setVisible((c.style & WS_VISIBLE) != 0);
        if (c.controlClass == ControlClass::Static) w->setFocusPolicy(Qt::NoFocus);
        if (firstTabStop == nullptr && (c.style & WS_TABSTOP) != 0) firstTabStop = w;
        hwnd->addChild(std::move(control));
    }
    if (firstTabStop != nullptr) firstTabStop->setFocus();

    auto* help = new QAction(dialog);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(help, &QAction::triggered, hwnd->context(), [hwnd] { pm::requestHelp(hwnd); });
    dialog->addAction(help);

    placeOverOwner(dialog, owner);
    hwnd->message(WM_INITDLG, 0, MPFROMP(createParams));
    return pm::isWindow(hwnd) ? hwnd : nullptr;
}

std::function<void(HWND, ULONG)>& dialogResponder() {
    static std::function<void(HWND, ULONG)> responder;
    return responder;
}

}  // namespace

void PmSetDialogResponder(std::function<void(HWND dialog, ULONG templateId)> responder) {
    dialogResponder() = std::move(responder);
}

HWND WinLoadDlg(HWND, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id, void* createParams) {
    HWND hwnd = loadDialog(owner, dialogProc, module, id, createParams);
    DialogWindow* d = asDialog(hwnd);
    if (d != nullptr && !d->dismissed) d->widget()->show();
    return hwnd;
}

ULONG WinProcessDlg(HWND dialog) {
    DialogWindow* d = asDialog(dialog);
    if (d == nullptr) return DID_ERROR;
    if (!d->dismissed) {
        QWidget* w = d->widget();
        // Modality only takes effect on a hidden window.
        w->hide();
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        w->raise();
        w->activateWindow();
        pm::runModalLoop([dialog, d] { return !pm::isWindow(dialog) || d->dismissed; });
    }
    return pm::isWindow(dialog) ? d->result : DID_ERROR;
}

ULONG WinDlgBox(HWND, HWND owner, PFNWP dialogProc, HMODULE module, ULONG id, void* createParams) {
    HWND hwnd = loadDialog(owner, dialogProc, module, id, createParams);
    if (hwnd == nullptr) return DID_ERROR;
    // A test answers in place of a person; a dialog it dismissed never shows.
    if (const auto responder = dialogResponder()) {
        responder(hwnd, id);
        if (!pm::isWindow(hwnd)) return DID_ERROR;
    }
    const ULONG result = WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);
    return result;
}

bool WinDismissDlg(HWND dialog, ULONG result) {
    DialogWindow* d = asDialog(dialog);
    if (d == nullptr) return false;
    d->dismissed = true;
    d->result = result;
    if (QWidget* w = d->widget()) w->hide();
    return true;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_COMMAND) {
        const USHORT command = SHORT1FROMMP(mp1);
        if (command == DID_OK || command == DID_CANCEL) WinDismissDlg(dialog, command);
    }
    return 0;
}

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinSendMsg(WinWindowFromID(dialog, id), msg, mp1, mp2);
}

bool PmDialogDismissed(HWND dialog, ULONG* result) {
    DialogWindow* d = asDialog(dialog);
    if (d == nullptr || !d->dismissed) return false;
    if (result != nullptr) *result = d->result;
    return true;
}

void PmClickButton(HWND dialog, ULONG buttonId) {
    HWND control = WinWindowFromID(dialog, buttonId);
    auto* button = qobject_cast<QPushButton*>(pm::widgetOf(control));
    if (button == nullptr) return;
    button->click();
    // The button posts its command; serve it so the procedure has seen it on return.
    pm::processPending();
}
