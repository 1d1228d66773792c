// Actions > Direct: the Direct Actions dialog (template 3100), On, Off and Dim
// sent at once through the link given as its create parameter (a
// ControllerLink).
#pragma once

#include "platform/pm_types.h"

MRESULT DirectActionsDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
