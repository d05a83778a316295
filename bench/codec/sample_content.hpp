#pragma once

// Generated sample content for the codec benchmark: a game-data document of the shape of the real
// one and the player record of a player who has reached the end of that content. Built as
// libprotobuf messages (the peer schema of the interoperability test) so that both codecs are fed
// the very same bytes.

#include <cstdint>

#include "protocol.pb.h"

namespace pallamore::bench {

// A document of about 3 regions, 30 floors, 9 cuisines with 3 restaurants each (50 to 100 levels
// per restaurant), 45 dishes with their levels, 50 chefs, quests, researches, settings and the uid
// table. The same seed gives the same document.
Protocol::MsgGameData MakeSampleGameData(std::uint32_t seed);

// A player who owns every region, dish, skill and research of `gameData`, has built a restaurant
// on every floor, hired every chef and has progress on every quest.
Protocol::MsgUser MakeEndOfContentUser(const Protocol::MsgGameData& gameData, std::uint32_t seed);

}  // namespace pallamore::bench
