// Report texts are formatted as printf formats them, into a string as long as
// the text needs.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
