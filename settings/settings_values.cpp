// The settings themselves, apart from their loading (the profile file), so
// that a program may use the values without reading or writing mivra.ini.
#include "settings/settings.h"

std::string BaseHouse{DefaultBaseHouse};
std::string BaseComm{DefaultBaseComm};
HINI ProfileHandle = nullptr;
std::string ProfileFailure;
