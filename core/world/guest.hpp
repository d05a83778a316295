#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/component.hpp"

namespace pallamore {

// A guest of a restaurant. The pool hands a guest out again only once its store has detached
// it, deactivated it and reset its floor to 0.
class Guest : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Guest";
    static void Describe(engine::TypeBuilder<Guest>& type);

    // The floor of the restaurant the guest visits; 0 = free.
    std::uint32_t mFloor = 0;
};

}  // namespace pallamore
