// The window program's link to the controller, and the names its window
// procedures know its parts by: the port, the reply buffer and the reply's
// length are this link's.
#pragma once

#include <cstddef>

#include "link/controller_link.h"

extern ControllerLink ProgramLink;
extern SerialPort& PortHandle;
extern ReplyBytes& ReplyBuffer;
extern std::size_t& ReplyLength;

// The link as start-up leaves it: no port open or named, a primed reply
// buffer, no reporter and no wait hook.
void ResetProgramLink();
