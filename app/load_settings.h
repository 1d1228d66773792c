// Start-up's loading of the two settings.
#pragma once

#include "platform/pm_types.h"

// Opens the profile (creating it when absent) and fills both settings; a
// profile that cannot be opened or created is said in a box and the defaults stay.
void LoadSettings(HAB hab);
