// One bridge a client id and broker on this machine. A broker drops the older
// of two connections with the same client id, so two bridges sharing one would
// each drop the other every second, and neither would hear the other's
// question whether the prefix is served (mqtt/bridge_claim.h). The id is held
// as the name of an abstract local socket, which the kernel gives back when
// the process ends however it ends: nothing is left behind to clear. Bridges
// of one id on different brokers do not meet, so they hold different names.
#pragma once

#include <string>

// False, with the reason, when another process of this user (or root) on this
// machine holds `clientId` for the broker `broker` (host:port). A name that
// another user holds keeps nobody from starting: abstract names have no
// owner, so anyone could take one in advance; the broker's own check on the
// prefix is left to find a real second bridge. The hold lasts until the
// process ends.
bool HoldClientIdOnThisHost(const std::string& broker, const std::string& clientId,
                            std::string& error);
