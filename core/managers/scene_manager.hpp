#pragma once

#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"

namespace pallamore {

class UserDataManager;

// The single-instance rule of the game's scene managers: the first component of a kind becomes
// `instance` and keeps its object alive across scene loads; a later one destroys its own object.
// Returns whether `self` is (now) the instance.
template <typename T>
bool ClaimInstance(T*& instance, T& self) {
    if (instance != nullptr && instance != &self) {
        self.Owner().Destroy();
        return false;
    }
    instance = &self;
    self.Owner().SurviveSceneLoads();
    return true;
}

template <typename T>
void ReleaseInstance(T*& instance, T& self) {
    if (instance == &self) {
        instance = nullptr;
    }
}

// The player manager a rule component works on: the game's own unless a test set another.
UserDataManager& RulesPlayer(UserDataManager* chosen);

}  // namespace pallamore
