// F1 and the help instance associated with a frame: the layer only finds the
// instance and tells it where the user is; the help manager does the rest.
#include <unordered_map>

#include "platform/pm_internal.h"
#include "platform/pm_win.h"

namespace {

std::unordered_map<const WindowObject*, HWND>& associations() {
    static std::unordered_map<const WindowObject*, HWND> map;
    return map;
}

}  // namespace

namespace pm {

void setHelpInstance(HWND frame, HWND helpInstance) {
    if (!isWindow(frame)) return;
    if (isWindow(helpInstance)) {
        associations()[frame] = helpInstance;
    } else {
        associations().erase(frame);
    }
}

HWND helpInstanceOf(HWND frame) {
    auto it = associations().find(frame);
    return it != associations().end() && isWindow(it->second) ? it->second : nullptr;
}

void forgetHelpInstance(const WindowObject* window) {
    auto& map = associations();
    map.erase(window);
    std::erase_if(map, [window](const auto& entry) { return entry.second == window; });
}

bool requestHelp(HWND window) {
    HWND instance = helpInstanceOf(frameOf(window));
    HWND top = topLevelOf(window);
    if (instance == nullptr || top == nullptr) return false;
    HWND focus = focusWindow();
    if (topLevelOf(focus) != top) focus = nullptr;
    const HelpRequest request{top, top->kind() == WindowKind::Frame ? FID_CLIENT : top->id(), focus,
                              windowId(focus)};
    CallbackScope scope;
    instance->message(WM_HELP, MPFROMP(&request), 0);
    return true;
}

}  // namespace pm
