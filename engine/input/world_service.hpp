#pragma once

#include <map>
#include <memory>

#include "engine/scene/world.hpp"

namespace engine {

// One instance of a per-world system (UI input, gestures, drawing), created on first use. The
// world keeps the system alive through a frame hook that owns it, so it ends with the world; a
// later world gets a fresh one.
template <typename T>
class WorldService {
  public:
    static T& Of(World& world) {
        auto& table = Table();
        if (auto it = table.find(&world); it != table.end()) {
            if (auto live = it->second.lock()) {
                return *live;
            }
        }
        auto service = std::make_shared<T>(world);
        // The hook owns the service; it never runs anything itself.
        world.AddFrameHook(
            FramePhase::EndOfFrame, [keep = service](World&) { (void)keep; }, 1000);
        table[&world] = service;
        service->Install(world);
        return *service;
    }

  private:
    static std::map<World*, std::weak_ptr<T>>& Table() {
        static std::map<World*, std::weak_ptr<T>> table;
        return table;
    }
};

}  // namespace engine
