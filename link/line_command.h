// One command that uses the line, from its first frame to its last report line:
// a single SendCommand, an upload, a download or a query. Commands nest; the
// outermost one is the command the user gave. It alone says where the command
// ends: the wait hook (link_wait.h) hears how long it has lasted at every wait,
// and Stage::Done once, when it ends, so a handler's log lines are written
// before the window takes input again.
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

// No command on the line and none counted, as at start-up (for tests, between
// commands).
void ResetLineCommands();
