#pragma once

// A field of a freshly built component whose value names another object of the layout: resolved
// once the whole layout is built (the frame loop's scene load and the layout instancing share it).

#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/world.hpp"

namespace engine {

struct World::PendingRef {
    Handle<Component> component;
    const FieldInfo* field = nullptr;
    nlohmann::json value;
    Handle<GameObject> root;
    std::string source;
};

}  // namespace engine
