/*
 * Turns JSON values into compact text.
 */
#include "mqtt/json_text.h"

// Indent -1 gives one line; false leaves non-ASCII characters unescaped.
std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
