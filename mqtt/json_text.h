// JSON as the bridge sends it. Every text put into it should already be UTF-8
// (refusals are made printable, names are checked when the config is read);
// a byte that is not is written as U+FFFD rather than ending the daemon, as
// the JSON writer otherwise does.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

std::string JsonText(const nlohmann::json& value);
