// The program's linked-in resource module, and its string and message tables.
#include "platform/pm_resources.h"

#include <algorithm>

#include "platform/pm_internal.h"
#include "platform/pm_win.h"

namespace {

// Kept as the caller's pointer, not a copy, so the module must stay alive while it is set here.
const ResourceModule* g_programModule = nullptr;

// The first entry with the id wins. An unknown id or a maxChars of 0 or less clears the text and
// returns 0, which a caller cannot tell from an empty string.
LONG loadText(std::span<const StringTemplate> table, ULONG id, LONG maxChars, std::string& text) {
    auto it = std::find_if(table.begin(), table.end(), [id](const auto& s) { return s.id == id; });
    if (it == table.end() || maxChars <= 0) {
        text.clear();
        return 0;
    }
    // As a buffer of maxChars bytes would hold it: the text and its terminator.
    const auto room = static_cast<std::size_t>(maxChars - 1);
    // With maxChars 5 there is room for 4 bytes, so "Mivra" becomes "Mivr" and the result is 4.
    text.assign(it->text.substr(0, std::min(room, it->text.size())));
    return static_cast<LONG>(text.size());
}

}  // namespace

void WinSetProgramModule(const ResourceModule* module) {
    g_programModule = module;
}

const ResourceModule* WinQueryProgramModule() {
    return g_programModule;
}

namespace pm {

const ResourceModule* resolveModule(HMODULE module) {
    return module != nullptr ? module : g_programModule;
}

}  // namespace pm

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG maxChars, std::string& text) {
    const ResourceModule* m = pm::resolveModule(module);
    // Null here means that the call named no module and no program module is set.
    if (m == nullptr) {
        text.clear();
        return 0;
    }
    return loadText(m->strings, id, maxChars, text);
}

LONG WinLoadMessage(HAB, HMODULE module, ULONG id, LONG maxChars, std::string& text) {
    const ResourceModule* m = pm::resolveModule(module);
    if (m == nullptr) {
        text.clear();
        return 0;
    }
    return loadText(m->messages, id, maxChars, text);
}
