// The settings themselves, apart from their loading, so that the serial link
// can read the port name without the window layer.
#include "settings/settings.h"

std::string BaseHouse{DefaultBaseHouse};
std::string BaseComm{DefaultBaseComm};
HINI ProfileHandle = nullptr;
std::string ProfileFailure;
