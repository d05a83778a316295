#pragma once

// What the HUD's files share: the paths of its parts and small helpers over the services it
// calls.

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/world_ports.hpp"
#include "core/world/effects.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "core/world/world_components.hpp"
#include "data/records/quest_records.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore::hud_detail {

// The six menu panels, in the order the menu queries test them, and their badges (the shop has
// none).
enum PanelIndex : std::size_t { kFood, kChef, kSkill, kStore, kQuest, kShop };
inline constexpr std::array<std::string_view, 6> kMenuPanels = {
    "MenuPanel_Food",  "MenuPanel_Chef",  "MenuPanel_Skill",
    "MenuPanel_Store", "MenuPanel_Quest", "MenuPanel_Shop"};
inline constexpr std::array<std::string_view, 5> kBadges = {
    "BtnMenuFood/Badge", "BtnMenuChef/Badge", "BtnMenuSkill/Badge", "BtnMenuStore/Badge",
    "BtnMenuQuest/Badge"};
enum BadgeIndex : std::size_t { kBadgeFood, kBadgeChef, kBadgeSkill, kBadgeStore, kBadgeQuest };
inline constexpr std::string_view kSettingMenu = "TopBar/RootSetting/SettingMenu/";

inline MsgUser* User() {
    return UserDataManager::instance().user();
}
inline UserEncData* Wallet() {
    return UserDataManager::instance().userEnc();
}

inline engine::Label* LabelAt(engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Label>(path);
}

inline std::optional<std::string> SettingText(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    if (setting == nullptr) {
        return std::nullopt;
    }
    return setting->v_string.Str();
}

inline HudPort& Hud() {
    return engine::Services().Get<HudPort>();
}

inline void AddPush(const std::string& key, const std::string& date, const std::string& msg) {
    Hud().AddLocalPush(key, date, msg);
}

inline void RemovePush(const std::string& key) {
    Hud().RemoveLocalPush(key);
}

inline void QuitApplication() {
    engine::LogInfo("pallamore: the player quit the game at frame " +
                    std::to_string(engine::Time::FrameCount()));
    Hud().QuitApplication();
}

inline void OpenUrl(const std::string& url) {
    Hud().OpenUrl(url);
}

// The first component of `object` that implements I.
template <typename I>
inline I* FindPart(engine::GameObject* object) {
    return object != nullptr ? object->GetComponent<I>() : nullptr;
}

// Calls `method` on every component of `object` that has it (the panels and skill buttons are
// bound by name: they arrive with their own parts of the game).
inline void CallOn(engine::GameObject* object, std::string_view method) {
    if (object == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        engine::Component* part = object->ComponentAt(i);
        if (part->Type().FindMethod(method) != nullptr) {
            part->CallMethod(method);
        }
    }
}

// The value of the player's level of a running boost skill; empty when it does not run or the
// player's level has no entry.
inline std::optional<float> RunningBoostValue(bool running, std::uint32_t skillUid) {
    if (!running) {
        return std::nullopt;
    }
    const MsgSkill* skill = GameDataManager::instance().GetSkill(skillUid);
    const MsgUserSkill* owned = UserDataManager::instance().GetUserSkillByUid(skillUid);
    if (skill == nullptr || owned == nullptr || owned->lev == 0 ||
        owned->lev > skill->upgrade_list.size()) {
        return std::nullopt;
    }
    return skill->upgrade_list[owned->lev - 1].value;
}

// The store page the review links open.
inline std::string ReviewUrl() {
    return "market://details?id=" + std::string(Constants::AppID());
}

// What a chef's level-up changes in the running restaurant.
inline void UpdateStoresAfterChefLevelup() {
    if (GameScene* scene = GameScene::Find()) {
        scene->UpdateAllStoreGuestInterval();
        scene->CalculateRevenuePerSecond();
    }
}

}  // namespace pallamore::hud_detail
