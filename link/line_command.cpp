#include "link/line_command.h"

#include <optional>

namespace {

int depth = 0;
std::size_t exchanges = 0;
std::optional<LinkProgress> commandProgress;

}  // namespace

LineCommand::LineCommand() : outermost_(depth++ == 0) {}

LineCommand::~LineCommand() {
    if (--depth > 0) return;
    commandProgress.reset();
    exchanges = 0;
    LinkProgress done;
    done.stage = LinkProgress::Stage::Done;
    LinkWaiting(done);
}

void LineCommand::Progress(LinkProgress::Unit unit, std::size_t done, std::size_t whole) {
    if (!outermost_) return;  // only the outermost command speaks for itself
    commandProgress = LinkProgress{LinkProgress::Stage::Waiting, unit, done, whole};
}

void LineBusy(const LinkProgress& exchangeProgress) {
    LinkWaiting(commandProgress ? *commandProgress : exchangeProgress);
}

std::size_t CountExchange() {
    return depth > 0 ? exchanges++ : 0;
}
