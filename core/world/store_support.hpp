#pragma once

#include <cstdint>

namespace pallamore {

class GameDataManager;
class UserDataManager;

// What the store's sources share: the managers they work on and the number rules.
namespace store_detail {

UserDataManager& Users();
GameDataManager& Data();
// A float converted to an integer by dropping the fraction; negative and NaN give 0, values
// beyond the range the largest value.
std::uint64_t TruncToU64(float value);
// The `value` of the player's level of a skill; 1 when the player does not have it.
float SkillLevelValue(std::uint32_t skillUid);

}  // namespace store_detail
}  // namespace pallamore
