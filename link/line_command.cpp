/*
 * Tracks nested commands through a depth count shared by the whole program; the outermost one
 * starts the timing and, on its end, clears the state and reports Done.
 */
#include "link/line_command.h"

#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

int depth = 0;
std::size_t exchanges = 0;
std::optional<LinkProgress> commandProgress;
Clock::time_point started;

// How far the outermost command has come, with how long it has lasted.
LinkProgress Lasting(LinkProgress progress) {
    if (depth > 0) progress.lasted = Clock::now() - started;
    return progress;
}

}  // namespace

LineCommand::LineCommand() : outermost_(depth++ == 0) {
    if (outermost_) started = Clock::now();
}

LineCommand::~LineCommand() {
    if (--depth > 0) return;
    LinkProgress done;
    done.stage = LinkProgress::Stage::Done;
    // Measured before the reset below, which clears the start time; the reset in turn precedes the
    // hook, so the hook finds no command open.
    done.lasted = Clock::now() - started;
    ResetLineCommands();
    LinkWaiting(done);
}

void LineCommand::Progress(LinkProgress::Unit unit, std::size_t done, std::size_t whole) {
    if (!outermost_) return;  // only the outermost command speaks for itself
    commandProgress = LinkProgress{LinkProgress::Stage::Waiting, unit, done, whole};
}

void LineBusy(const LinkProgress& exchangeProgress) {
    LinkWaiting(Lasting(commandProgress ? *commandProgress : exchangeProgress));
}

std::size_t CountExchange() {
    // Post-increment: the first exchange gets 0, the second 1; outside a command nothing is
    // counted.
    return depth > 0 ? exchanges++ : 0;
}

void ResetLineCommands() {
    depth = 0;
    exchanges = 0;
    commandProgress.reset();
    started = {};
}
