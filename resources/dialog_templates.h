/*
 * Gives the rest of the program a read-only, non-owning view of the dialog templates.
 */
#pragma once

#include <span>

#include "platform/pm_resources.h"

std::span<const DialogTemplate> DialogTemplates();
