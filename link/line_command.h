// One command that uses the line, from its first frame to its last report line:
// a single SendCommand, an upload, a download or a query. The wait hook
// (link_wait.h) hears Stage::Done once, when the outermost such command ends,
// so a handler's log lines are written before the window takes input again.
#pragma once

#include <cstddef>

#include "link/link_wait.h"

class LineCommand {
  public:
    LineCommand();
    ~LineCommand();
    LineCommand(const LineCommand&) = delete;
    LineCommand& operator=(const LineCommand&) = delete;

    // For a command of many exchanges (a download): how far it is, shown while
    // its exchanges run instead of the bytes of each reply.
    void Progress(LinkProgress::Unit unit, std::size_t done, std::size_t whole);

  private:
    bool outermost_;
};

// The link, at each exchange: how many exchanges the outermost command made
// before this one (0 for the first, or outside any command).
std::size_t CountExchange();

// The link, while it writes, reads or waits: hands the hook the outermost
// command's own progress when it set one, else the exchange's.
void LineBusy(const LinkProgress& exchangeProgress);
