// What mivra-mqtt asks of the controller, each through the core's exchange,
// and how each ended: the bridge publishes that, it never assumes success.
#pragma once

#include <string>

#include "link/controller_link.h"
#include "mqtt/command_queue.h"
#include "sun/sun_update.h"

struct ActionOutcome {
    bool answered = false;
    // "answered", or how it failed: "no reply", "incomplete reply", "bad reply",
    // "port busy", "port unavailable", or why the command was refused.
    std::string how;
    // Refused before anything was sent (a schedule or sun time that is wrong):
    // it says nothing of whether the controller answers.
    bool refused = false;
    // Another program held the port: it too says nothing of the controller.
    bool busy = false;
};

// The core's reports on `link` go to the bridge's log, its failures as warnings.
void UseBridgeReporter(ControllerLink& link);

// What the bridge asks of the controller, through the bridge's one link. Each
// takes the name of the controller's port (COM1 .. COM4 or a device path).
class ControllerActions {
  public:
    explicit ControllerActions(ControllerLink& link) : link_(link) {}
    ControllerActions(const ControllerActions&) = delete;
    ControllerActions& operator=(const ControllerActions&) = delete;

    // Opens the port by that name when it is not open; false (said once in the
    // log until it opens again) when it cannot be opened.
    bool EnsurePortOpen(const std::string& portName);

    // Runs one command, from its first frame to its last reply; a text
    // schedule's sun times are today's at `location`.
    ActionOutcome RunAction(const BridgeCommand& command, const std::string& portName,
                            const std::optional<Location>& location = std::nullopt);

    // Leaves the controller holding `request`'s text schedule for its date (sun
    // words resolved), sending only what differs; a schedule that cannot be
    // read or computed is refused before the controller is asked.
    ActionOutcome RunSunUpdate(const SunUpdateRequest& request, const std::string& portName);

    // The cheap question whether the controller answers: its clock.
    ActionOutcome AskController(const std::string& portName);

  private:
    ControllerLink& link_;
    // The port could not be opened, and the log has said so.
    bool saidClosed_ = false;
};
