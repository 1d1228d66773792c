// While the line is busy the program goes on painting its windows and shows how
// far a long exchange has come. The link calls the hook set here often (at least
// every 20 ms) while it writes, reads or waits, and once more when the command
// that used the line is over. Without a hook, waiting costs nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

class ControllerLink;

struct LinkProgress {
    enum class Stage { Waiting, Done };
    enum class Unit { Bytes, Events };
    Stage stage = Stage::Waiting;
    // How far the work is: bytes of the reply, or events, out of the whole;
    // whole is 0 when it is not known.
    Unit unit = Unit::Bytes;
    std::size_t done = 0;
    std::size_t whole = 0;
    // A direct command's acknowledgement came: the controller took it, and its
    // unit's report follows once the powerline transmission is done.
    bool acknowledged = false;
    // How long the command that uses the line has been at it, from its first
    // frame (command_scope.h); 0 outside any command.
    std::chrono::steady_clock::duration lasted{};
};

using LinkWaitHook = std::function<void(const LinkProgress& progress)>;
void SetLinkWaitHook(ControllerLink& link, LinkWaitHook hook);

// While one lives, the link's wait hook is `hook`; the hook it replaced is put
// back when it goes, however the scope is left (an exception too).
class SwappedLinkWaitHook {
  public:
    SwappedLinkWaitHook(ControllerLink& link, LinkWaitHook hook);
    ~SwappedLinkWaitHook();
    SwappedLinkWaitHook(const SwappedLinkWaitHook&) = delete;
    SwappedLinkWaitHook& operator=(const SwappedLinkWaitHook&) = delete;

  private:
    ControllerLink& link_;
    LinkWaitHook previous_;
};

// Called by the link; does nothing when no hook is set.
void LinkWaiting(ControllerLink& link, const LinkProgress& progress);
