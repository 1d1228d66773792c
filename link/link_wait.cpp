#include "link/link_wait.h"

namespace {
LinkWaitHook waitHook = nullptr;
}

void SetLinkWaitHook(LinkWaitHook hook) {
    waitHook = hook;
}

void LinkWaiting(const LinkProgress& progress) {
    if (waitHook != nullptr) waitHook(progress);
}
