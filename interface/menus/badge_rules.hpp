#pragma once

namespace pallamore {

class GameDataManager;
class UserDataManager;

// The rules of the red badges on the HUD's menu buttons: each says whether something can be
// done in its menu now. The HUD decides when a rule is checked; these only read the game data
// and the player's record and wallet.
namespace BadgeRules {

// A learned dish below its last level whose next level the wallet covers, or a dish not yet
// learned whose required dish is met, whose cuisine has a restaurant at the dish's required
// level and whose first level the wallet covers.
bool FoodBadge(UserDataManager& users, const GameDataManager& data);
// A hired chef below three stars at its grade's top level whose grade-up the wallet covers.
bool ChefLevelupBadge(UserDataManager& users, const GameDataManager& data);
// A restaurant below its last level with the sales of its level, the dish condition of its next
// level met and its level-up cost covered.
bool StoreBadge(UserDataManager& users, const GameDataManager& data);
// A skill (active or passive) whose next level, or first level when not learned, is covered.
bool SkillBadge(UserDataManager& users, const GameDataManager& data);

}  // namespace BadgeRules
}  // namespace pallamore
