// One command that uses the line, from its first frame to its last report line:
// a single SendCommand, an upload, a download or a query. Scopes nest; the
// outermost one is the command the user gave. It alone says where the command
// ends: the wait hook (link_wait.h) hears how long it has lasted at every wait,
// and Stage::Done once, when it ends, so a handler's log lines are written
// before the window takes input again.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "link/link_wait.h"

class ControllerLink;

// Where the link's commands stand: how deep the scopes nest, how many
// exchanges the outermost one made, its own progress and its start.
struct CommandScopeState {
    int depth = 0;
    std::size_t exchanges = 0;
    std::optional<LinkProgress> progress;
    std::chrono::steady_clock::time_point started{};
};

class CommandScope {
  public:
    explicit CommandScope(ControllerLink& link);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    // For a command of many exchanges (a download): how far it is, shown while
    // its exchanges run instead of the bytes of each reply.
    void Progress(LinkProgress::Unit unit, std::size_t done, std::size_t whole);

  private:
    ControllerLink& link_;
    bool outermost_;
};

// The link, at each exchange: how many exchanges the outermost command made
// before this one (0 for the first, or outside any command).
std::size_t CountExchange(ControllerLink& link);

// The link, while it writes, reads or waits: hands the hook the outermost
// command's own progress when it set one, else the exchange's.
void LineBusy(ControllerLink& link, const LinkProgress& exchangeProgress);
