/*
 * Picks the player manager for rule components: a given one, or the shared instance.
 */
#include "core/managers/scene_manager.hpp"

#include "core/player/user_data_manager.hpp"

namespace pallamore {

UserDataManager& RulesPlayer(UserDataManager* chosen) {
    return chosen != nullptr ? *chosen : UserDataManager::instance();
}

}  // namespace pallamore
