#pragma once

#include <nlohmann/json.hpp>

namespace pallamore {

// JSON values of the chat keep their keys in the order they were added (the wire order).
using ChatJson = nlohmann::ordered_json;

}  // namespace pallamore
