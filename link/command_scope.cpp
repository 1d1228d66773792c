/*
 * Keeps the running command's nesting depth, start, progress and exchange count on the link. The
 * outermost CommandScope starts the clock and, when destroyed, clears that state and reports Done;
 * LineBusy and CountExchange use the state in between.
 */
#include "link/command_scope.h"

#include "link/controller_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// How far the outermost command has come, with how long it has lasted.
LinkProgress Lasting(const CommandScopeState& state, LinkProgress progress) {
    if (state.depth > 0) progress.lasted = Clock::now() - state.started;
    return progress;
}

}  // namespace

CommandScope::CommandScope(ControllerLink& link)
    : link_(link), outermost_(link.commandScope.depth++ == 0) {
    if (outermost_) link_.commandScope.started = Clock::now();
}

CommandScope::~CommandScope() {
    CommandScopeState& state = link_.commandScope;
    if (--state.depth > 0) return;
    LinkProgress done;
    done.stage = LinkProgress::Stage::Done;
    done.lasted = Clock::now() - state.started;
    // Cleared before the hook is called, so a command begun from the hook would count as a new
    // outermost one.
    state = {};
    LinkWaiting(link_, done);
}

void CommandScope::Progress(LinkProgress::Unit unit, std::size_t done, std::size_t whole) {
    if (!outermost_) return;  // only the outermost command speaks for itself
    link_.commandScope.progress = LinkProgress{LinkProgress::Stage::Waiting, unit, done, whole};
}

void LineBusy(ControllerLink& link, const LinkProgress& exchangeProgress) {
    const CommandScopeState& state = link.commandScope;
    LinkWaiting(link, Lasting(state, state.progress ? *state.progress : exchangeProgress));
}

// Returns the count before raising it: three exchanges in one command get 0, 1 and 2.
std::size_t CountExchange(ControllerLink& link) {
    CommandScopeState& state = link.commandScope;
    return state.depth > 0 ? state.exchanges++ : 0;
}
