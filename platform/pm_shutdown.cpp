// Refusing a desktop session's shutdown. With the program's question the layer
// asks it inside the request (pm_app.cpp). Otherwise the request posts WM_QUIT;
// the program sees it in WinGetMsg, asks, and calls WinCancelShutdown to stay,
// which reaches the session manager through the cancel function kept here.
#include "platform/pm_shutdown.h"

#include <utility>

#include "platform/pm_win.h"

namespace {

std::function<void()>& pendingCancel() {
    static std::function<void()> cancel;
    return cancel;
}

std::function<bool()>& question() {
    static std::function<bool()> ask;
    return ask;
}

}  // namespace

void PmSetShutdownQuestion(std::function<bool()> agreesToQuit) {
    question() = std::move(agreesToQuit);
}

namespace pm {

const std::function<bool()>& shutdownQuestion() {
    return question();
}

void beginShutdown(std::function<void()> cancel) {
    pendingCancel() = std::move(cancel);
    WinPostMsg(nullptr, WM_QUIT, 0, 0);
}

void endShutdown() {
    pendingCancel() = nullptr;
}

bool shutdownInProgress() {
    return static_cast<bool>(pendingCancel());
}

}  // namespace pm

bool WinCancelShutdown(HMQ hmq, bool cancelAlways) {
    if (hmq == nullptr) return false;
    // Refusing every future shutdown is not offered by the desktop session; the
    // program only ever refuses the one in hand.
    (void)cancelAlways;
    if (auto cancel = std::exchange(pendingCancel(), nullptr)) cancel();
    return true;
}
