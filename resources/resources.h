// The program's own resources: menu 1, accelerator table 1, icon 1, the string
// and message tables and the six dialog templates.
#pragma once

#include "platform/pm_resources.h"

const ResourceModule& MivraResources();
