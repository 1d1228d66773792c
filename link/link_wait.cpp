/*
 * Keeps a link's wait hook, calls it with progress, and can replace it for a scope.
 */
#include "link/link_wait.h"

#include <utility>

#include "link/controller_link.h"

void SetLinkWaitHook(ControllerLink& link, LinkWaitHook hook) {
    link.waitHook = std::move(hook);
}

void LinkWaiting(ControllerLink& link, const LinkProgress& progress) {
    // Calling an empty std::function would throw, hence the test.
    if (link.waitHook) link.waitHook(progress);
}

SwappedLinkWaitHook::SwappedLinkWaitHook(ControllerLink& link, LinkWaitHook hook)
    : link_(link), previous_(std::exchange(link.waitHook, std::move(hook))) {}

SwappedLinkWaitHook::~SwappedLinkWaitHook() {
    link_.waitHook = std::move(previous_);
}
