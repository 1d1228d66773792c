// The layer's message queue and the loops that serve it. Posted messages wait
// in the layer's own queue; Qt's event loop runs while WinGetMsg or a nested
// loop waits, and is woken when a message is posted.
//
// Nested loops (modal dialogs, message boxes, the file dialog) dispatch posted
// messages too, in order, as the window system's one queue per thread does;
// only WM_QUIT stays queued, for the program's own WinGetMsg.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <deque>

#include "platform/pm_busy.h"
#include "platform/pm_internal.h"
#include "platform/pm_testing.h"
#include "platform/pm_win.h"

namespace {

std::deque<QMSG>& queue() {
    static std::deque<QMSG> q;
    return q;
}

bool quitQueued() {
    const auto& q = queue();
    return std::any_of(q.begin(), q.end(), [](const QMSG& m) { return m.msg == WM_QUIT; });
}

bool matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (m.msg == WM_QUIT) return true;
    if (filter != nullptr && m.hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return m.msg >= first && m.msg <= last;
}

// Takes the first queued message other than WM_QUIT, if any.
bool takeNonQuit(QMSG& out) {
    auto& q = queue();
    auto it = std::find_if(q.begin(), q.end(), [](const QMSG& m) { return m.msg != WM_QUIT; });
    if (it == q.end()) return false;
    out = *it;
    q.erase(it);
    return true;
}

void wake() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

}  // namespace

namespace pm {

void processPending() {
    PmEndBusy();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QMSG m;
    // Messages posted by the procedures run here are served in the same pass.
    while (takeNonQuit(m)) {
        WinDispatchMsg(nullptr, &m);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (!insideCallback()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void runModalLoop(const std::function<bool()>& done) {
    QMSG m;
    while (!done()) {
        if (takeNonQuit(m)) {
            WinDispatchMsg(nullptr, &m);
            continue;
        }
        // Waiting for the user means no command holds the line any more.
        PmEndBusy();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void purgeMessages(const WindowObject* hwnd) {
    auto& q = queue();
    q.erase(std::remove_if(q.begin(), q.end(),
                           [hwnd](const QMSG& m) { return m.hwnd == hwnd && m.msg != WM_QUIT; }),
            q.end());
}

void resetMessageQueue() {
    queue().clear();
}

}  // namespace pm

bool WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hwnd != nullptr && !pm::isWindow(hwnd)) return false;
    queue().push_back(QMSG{hwnd, msg, mp1, mp2});
    wake();
    return true;
}

bool WinGetMsg(HAB, QMSG* qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg == nullptr) return false;
    auto& q = queue();
    for (;;) {
        auto it = std::find_if(q.begin(), q.end(),
                               [&](const QMSG& m) { return matches(m, filter, first, last); });
        if (it != q.end()) {
            *qmsg = *it;
            q.erase(it);
            return qmsg->msg != WM_QUIT;
        }
        if (!pm::insideCallback())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PmEndBusy();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

MRESULT WinDispatchMsg(HAB, const QMSG* qmsg) {
    if (qmsg == nullptr || !pm::isWindow(qmsg->hwnd) || qmsg->hwnd->destroying) return 0;
    return qmsg->hwnd->message(qmsg->msg, qmsg->mp1, qmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!pm::isWindow(hwnd)) return 0;
    return hwnd->message(msg, mp1, mp2);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg == WM_CLOSE) WinPostMsg(hwnd, WM_QUIT, 0, 0);
    return 0;
}

bool PmProcessPending() {
    pm::processPending();
    return !quitQueued();
}
