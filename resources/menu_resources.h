/*
 * Declares read-only, non-owning views of the menu, accelerator, string and message tables.
 */
#pragma once

#include <span>

#include "platform/pm_resources.h"

std::span<const MenuItemTemplate> MenuTemplate();
std::span<const AccelTemplate> AcceleratorTemplate();
std::span<const StringTemplate> StringTable();
std::span<const StringTemplate> MessageTable();
