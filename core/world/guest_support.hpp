#pragma once

#include "core/player/user_data_manager.hpp"
#include "engine/system/random.hpp"

namespace pallamore::guest_detail {

// The world's random source: the player services' generator, the engine's default without one
// (the stores draw from the same source, so one seed replays a whole world).
inline engine::Random& WorldRandom() {
    engine::Random* random = UserDataManager::instance().Settings().random;
    return random != nullptr ? *random : engine::DefaultRandom();
}

}  // namespace pallamore::guest_detail
