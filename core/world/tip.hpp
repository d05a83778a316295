#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/component.hpp"

namespace pallamore {

// A coin with an amount of gold that bounces on a restaurant's floor, blinks faster and faster
// and goes 3 seconds after it comes to rest; a tap collects it.
class Tip : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Tip";
    static void Describe(engine::TypeBuilder<Tip>& type);

    void OnTap();
    // (The guest-side owner fills in the rest of the fields and operations.)
};

// The balloon in the first restaurant's kitchen: every tap pays "gold_per_tap_balloon".
class Balloon : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Balloon";
    static void Describe(engine::TypeBuilder<Balloon>& type);

    void OnTouch();
};

}  // namespace pallamore
