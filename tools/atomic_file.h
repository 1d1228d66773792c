// Replaces a file's contents in one step, so a reader never sees half of it.
#pragma once

#include <string>
#include <string_view>

namespace cp290sim {

// Writes a temporary file beside `path` and renames it over `path`.
// Returns an error message, or an empty string on success.
std::string writeFileAtomically(const std::string& path, std::string_view text);

}  // namespace cp290sim
