// Message boxes and the alarm. A box runs in the layer's nested loop, so posted
// messages keep flowing while it is up. Without a title the box takes the title
// of its owner's window, else the application's name.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

// Answers message boxes either through an installed responder or with a real Qt box, and keeps one
// process-wide record of calls and alarms. WinMessageBox records the call first, so both ways
// leave the same trace. A real box is shown without blocking, and the nested loop then waits until
// its finished signal sets a flag.
struct MessageBoxHooks {
    std::function<ULONG(const MessageBoxCall&)> responder;
    std::vector<MessageBoxCall> calls;
    int alarms = 0;
};

MessageBoxHooks& hooks() {
    static MessageBoxHooks h;
    return h;
}

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QMessageBox::Icon iconFor(ULONG style) {
    // The icon styles share one field of the style word.
    switch (style & 0x00F0) {
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_INFORMATION:
            return QMessageBox::Information;
        case MB_ERROR:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
    }
}

// An owner without a dialog parent and a parent with an empty title both fall through to the
// application's name.
QString defaultTitle(HWND owner) {
    if (QWidget* top = pm::dialogParentWidget(owner);
        top != nullptr && !top->windowTitle().isEmpty())
        return top->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

}  // namespace

// An empty function brings the real boxes back, since WinMessageBox tests the responder before
// calling it.
void PmSetMessageBoxResponder(std::function<ULONG(const MessageBoxCall&)> responder) {
    hooks().responder = std::move(responder);
}

// The reference is to the live list: later boxes extend it and PmClearMessageBoxCalls empties it.
const std::vector<MessageBoxCall>& PmMessageBoxCalls() {
    return hooks().calls;
}

void PmClearMessageBoxCalls() {
    hooks().calls.clear();
}

int PmAlarmCount() {
    return hooks().alarms;
}

ULONG WinMessageBox(HWND parent, HWND owner, std::string_view text, std::string_view title,
                    ULONG id, ULONG style) {
    // The views are copied into strings, so the record does not depend on the caller's text.
    const MessageBoxCall call{parent, owner, std::string(text), std::string(title), id, style};
    hooks().calls.push_back(call);
    if (hooks().responder) return hooks().responder(call);

    QMessageBox box(iconFor(style), title.empty() ? defaultTitle(owner) : qtext(title), qtext(text),
                    QMessageBox::NoButton, pm::dialogParentWidget(owner));
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = (style & MB_OKCANCEL) != 0 ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(ok);
    // With OK alone, Escape must count as OK; the pointer comparison at the end then gives
    // MBID_OK, not MBID_CANCEL.
    box.setEscapeButton(cancel != nullptr ? cancel : ok);
    box.setWindowModality(Qt::ApplicationModal);

    bool finished = false;
    QObject::connect(&box, &QDialog::finished, &box, [&finished] { finished = true; });
    box.show();
    pm::runModalLoop([&finished] { return finished; });
    return box.clickedButton() == ok ? MBID_OK : MBID_CANCEL;
}

bool WinAlarm(HWND, ULONG) {
    ++hooks().alarms;
    QApplication::beep();
    return true;
}
