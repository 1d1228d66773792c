// Painting while a command keeps the thread on the serial line; see pm_busy.h.
// Qt is asked for everything but user input (ExcludeUserInputEvents keeps keys,
// clicks and the desktop's close requests queued inside Qt); what its handlers
// would still send to a procedure, pm::holdWhileBusy posts instead.
#include "platform/pm_busy.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

struct BusyState {
    bool busy = false;
    bool serving = false;  // inside PmWaitBusy's pass over Qt's events
    bool pointerShown = false;
    QPointer<QStatusBar> progressLine;
};

BusyState& state() {
    static BusyState s;
    return s;
}

// The status line below a frame's client window, made the first time it is
// needed: a command's progress while it runs, otherwise the frame's note.
struct ProgressLine {
    QStatusBar* bar;
    QLabel* text;
    QProgressBar* meter;
    QLabel* note;
};

ProgressLine progressLineOf(QMainWindow* frame) {
    auto* bar =
        frame->findChild<QStatusBar*>(QStringLiteral("progressLine"), Qt::FindDirectChildrenOnly);
    if (bar == nullptr) {
        bar = new QStatusBar(frame);
        bar->setObjectName(QStringLiteral("progressLine"));
        bar->setSizeGripEnabled(false);
        auto* text = new QLabel(bar);
        text->setObjectName(QStringLiteral("progressText"));
        auto* meter = new QProgressBar(bar);
        meter->setObjectName(QStringLiteral("progressMeter"));
        meter->setTextVisible(false);
        auto* note = new QLabel(bar);
        note->setObjectName(QStringLiteral("noteText"));
        bar->addWidget(text, 1);
        bar->addWidget(note, 1);
        bar->addPermanentWidget(meter);
        text->hide();
        note->hide();
        frame->setStatusBar(bar);
        bar->hide();
    }
    return {bar, bar->findChild<QLabel*>(QStringLiteral("progressText")),
            bar->findChild<QProgressBar*>(QStringLiteral("progressMeter")),
            bar->findChild<QLabel*>(QStringLiteral("noteText"))};
}

// Progress over, the line shows the note, or goes when there is none.
void showNoteOnly(const ProgressLine& line) {
    line.text->hide();
    line.meter->hide();
    line.note->setVisible(!line.note->text().isEmpty());
    line.bar->setVisible(!line.note->text().isEmpty());
}

QMainWindow* frameWidget(HWND frame) {
    auto* window = qobject_cast<QMainWindow*>(pm::widgetOf(frame));
    return window != nullptr && !frame->destroying ? window : nullptr;
}

}  // namespace

namespace pm {

bool holdWhileBusy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    BusyState& s = state();
    if (!s.serving || msg == WM_PAINT) return false;
    // The queue is not served before the command is over, and in it the message
    // keeps its place among the commands and close requests of the same moment.
    WinPostMsg(hwnd, msg, mp1, mp2);
    return true;
}

}  // namespace pm

namespace {

// The command's first call: the pointer says the program is busy.
void beginBusy(BusyState& s) {
    if (s.busy) return;
    s.busy = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        s.pointerShown = true;
    }
}

}  // namespace

void PmWaitBusy() {
    BusyState& s = state();
    if (s.serving || QCoreApplication::instance() == nullptr) return;
    beginBusy(s);
    s.serving = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    s.serving = false;
}

void PmShowProgress(HWND frame, std::string_view text, ULONG done, ULONG whole) {
    BusyState& s = state();
    auto* window = qobject_cast<QMainWindow*>(pm::widgetOf(frame));
    if (window == nullptr || frame->destroying) return;
    beginBusy(s);
    const ProgressLine line = progressLineOf(window);
    line.text->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    line.text->show();
    line.note->hide();
    line.meter->setVisible(whole != 0);
    if (whole != 0) {
        line.meter->setRange(0, static_cast<int>(std::min<ULONG>(whole, INT_MAX)));
        line.meter->setValue(static_cast<int>(std::min(done, whole)));
    }
    line.bar->show();
    s.progressLine = line.bar;
}

void PmEndBusy() {
    BusyState& s = state();
    if (!s.busy) return;
    s.busy = false;
    if (std::exchange(s.pointerShown, false)) QApplication::restoreOverrideCursor();
    if (s.progressLine) {
        if (auto* frame = qobject_cast<QMainWindow*>(s.progressLine->parentWidget()))
            showNoteOnly(progressLineOf(frame));
    }
    s.progressLine = nullptr;
}

void PmSetFrameNote(HWND frame, std::string_view text) {
    QMainWindow* window = frameWidget(frame);
    if (window == nullptr) return;
    const QString note = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Nothing to say and no line made yet: the frame stays as it is.
    if (note.isEmpty() && window->findChild<QStatusBar*>(QStringLiteral("progressLine"),
                                                         Qt::FindDirectChildrenOnly) == nullptr)
        return;
    const ProgressLine line = progressLineOf(window);
    if (line.note->text() == note) return;
    line.note->setText(note);
    // While a command shows its progress, the note waits for its end.
    if (line.bar->isHidden() || line.text->isHidden()) showNoteOnly(line);
}

bool PmBusy() {
    return state().busy;
}

std::string PmProgressText(HWND frame) {
    auto* window = qobject_cast<QMainWindow*>(pm::widgetOf(frame));
    auto* bar = window != nullptr ? window->findChild<QStatusBar*>(QStringLiteral("progressLine"))
                                  : nullptr;
    if (bar == nullptr || !bar->isVisible()) return {};
    const ProgressLine line = progressLineOf(window);
    return line.text->isVisibleTo(bar) ? line.text->text().toStdString() : std::string();
}

std::string PmFrameNote(HWND frame) {
    auto* window = qobject_cast<QMainWindow*>(pm::widgetOf(frame));
    auto* bar = window != nullptr ? window->findChild<QStatusBar*>(QStringLiteral("progressLine"))
                                  : nullptr;
    if (bar == nullptr || bar->isHidden()) return {};
    const ProgressLine line = progressLineOf(window);
    return line.note->isVisibleTo(bar) ? line.note->text().toStdString() : std::string();
}
