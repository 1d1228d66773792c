// Everything a window or dialog procedure needs from the window layer.
#pragma once

#include "platform/pm_constants.h"
#include "platform/pm_resources.h"
#include "platform/pm_types.h"
#include "platform/pm_win.h"
#include "settings/pm_profile.h"
