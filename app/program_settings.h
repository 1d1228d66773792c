// The window program's two settings and the profile that keeps them: what
// start-up loads, the Settings menu changes and Query > Profile shows.
#pragma once

#include <string>

#include "settings/pm_profile.h"

extern std::string BaseHouse;
extern std::string BaseComm;
extern HINI ProfileHandle;
// Why the profile could not be opened or created; empty when it was.
extern std::string ProfileFailure;

// Closes the profile and puts both settings back to their defaults, as before
// start-up.
void ResetProgramSettings();
