#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/gamedata/resource_manager.hpp"
#include "core/world/guest.hpp"
#include "engine/scene/game_object.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {

// The fixture's game data with two guest kinds ("guest_a", "guest_b"), loaded over the
// provider set at the time.
inline MsgGameData MakeWorldGameData() {
    MsgGameData doc = MakeGameData();
    doc.guests.clear();
    for (std::uint32_t i = 0; i < 2; ++i) {
        MsgGuest guest;
        guest.uid = 9101 + i;
        guest.object_template = NullableString(i == 0 ? "guest_a" : "guest_b");
        doc.guests.push_back(guest);
    }
    return doc;
}

// The fixture's assets plus the effect templates; copies of object templates are bare objects
// named after the template path (guests carry a Guest component).
class TemplateProvider final : public ResourceProvider {
  public:
    TemplateProvider() : mInner(MakeResources()) {
        for (const char* path : {"Effect/Coin", "Effect/Fx_Coin_Balloon", "Effect/Fx_Twinkle",
                                 "Guest/guest_a", "Guest/guest_b"})
            mInner->Add(path, AssetKind::ObjectTemplate);
    }
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override {
        return mInner->Find(path, kind);
    }
    engine::GameObject* Instantiate(const Asset& objectTemplate,
                                    engine::GameObject* parent) override {
        ++instantiated;
        auto& object = engine::GameObject::Create(objectTemplate.path, parent);
        if (objectTemplate.path.rfind("Guest/", 0) == 0)
            object.AddComponent<Guest>();
        return &object;
    }
    int instantiated = 0;

  private:
    std::shared_ptr<MemoryResourceProvider> mInner;
};

}  // namespace pallamore::testing
