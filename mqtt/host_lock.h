// One bridge a client id on this machine. A broker drops the older of two
// connections with the same client id, so two bridges sharing one would each
// drop the other every second, and neither would hear the other's question
// whether the prefix is served (mqtt/bridge_claim.h). The id is held as the
// name of an abstract local socket, which the kernel gives back when the
// process ends however it ends: nothing is left behind to clear.
#pragma once

#include <string>

// False, with the reason, when another process on this machine holds `clientId`.
// The hold lasts until the process ends.
bool HoldClientIdOnThisHost(const std::string& clientId, std::string& error);
