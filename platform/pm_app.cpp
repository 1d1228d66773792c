// Anchor block, message queue and window classes: the layer's start and end.
// WinInitialize brings up the QApplication, which then lives until the process
// ends, so that a later WinInitialize (tests run many) finds it again.
#include <QApplication>
#include <map>
#include <string>

#include "platform/pm_busy.h"
#include "platform/pm_internal.h"
#include "platform/pm_win.h"

struct AnchorBlock {
    bool active = false;
};

struct MessageQueue {
    bool active = false;
};

namespace {

AnchorBlock g_anchor;
MessageQueue g_queue;

std::map<std::string, pm::WindowClass, std::less<>>& classes() {
    static std::map<std::string, pm::WindowClass, std::less<>> table;
    return table;
}

QApplication* application() {
    // Qt keeps a reference to argc and the argv array for the application's life.
    static int argc = 1;
    static char name[] = "mivra";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    // The layer takes part in a desktop session itself (pm_session.cpp).
    QCoreApplication::setAttribute(Qt::AA_DisableSessionManager);
    static auto* app = new QApplication(argc, argv);
    return app;
}

}  // namespace

namespace pm {

const WindowClass* findClass(std::string_view name) {
    auto it = classes().find(name);
    return it != classes().end() ? &it->second : nullptr;
}

void resetClasses() {
    classes().clear();
}

}  // namespace pm

HAB WinInitialize(ULONG) {
    application();
    // The program decides when to end (WM_QUIT), not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    g_anchor.active = true;
    return &g_anchor;
}

bool WinTerminate(HAB hab) {
    if (hab != &g_anchor || !g_anchor.active) return false;
    PmEndBusy();
    pm::destroyAllWindows();
    pm::resetMessageQueue();
    pm::resetClasses();
    // Widgets whose deletion was put off while a handler ran go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_anchor.active = false;
    g_queue.active = false;
    return true;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (hab != &g_anchor || !g_anchor.active) return nullptr;
    g_queue.active = true;
    return &g_queue;
}

bool WinDestroyMsgQueue(HMQ hmq) {
    if (hmq != &g_queue || !g_queue.active) return false;
    g_queue.active = false;
    return true;
}

bool WinRegisterClass(HAB hab, std::string_view className, PFNWP windowProc, ULONG classStyle,
                      ULONG windowWordBytes) {
    if (hab != &g_anchor || className.empty() || windowProc == nullptr) return false;
    classes()[std::string(className)] = pm::WindowClass{windowProc, classStyle, windowWordBytes};
    return true;
}
