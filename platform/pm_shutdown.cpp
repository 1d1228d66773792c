// Refusing a desktop session's shutdown. The request posts WM_QUIT; the program
// sees it in WinGetMsg, asks its question, and calls WinCancelShutdown to stay.
// The refusal reaches the session manager through the cancel function kept here.
#include "platform/pm_shutdown.h"

#include <utility>

#include "platform/pm_win.h"

namespace {

std::function<void()>& pendingCancel() {
    static std::function<void()> cancel;
    return cancel;
}

}  // namespace

namespace pm {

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
