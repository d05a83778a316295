// The economy of research: completion and the research bonuses.
#include "core/player/economy_internal.hpp"
#include "core/player/user_data_manager.hpp"

namespace pallamore {

using namespace economy_detail;

// Adds the record without looking for an earlier one. Call it once per research, since
// FoldResearch applies a bonus for each record and a duplicate would count twice.
void UserDataManager::ResearchComplete(const MsgResearch& research) {
    if (!mUser)
        return;
    MsgUserResearch done;
    done.uid = research.uid;
    mUser->researches.push_back(done);
}

namespace {
template <class Fold>
float FoldResearch(const MsgUser* user, const GameDataManager& data, MsgResearch::BonusType type,
                   float start, Fold fold) {
    // `start` is also the result when there is no user or no finished research of this type, so it
    // must be the neutral value of `fold`. Research the game data does not know is skipped.
    float acc = start;
    if (user == nullptr)
        return acc;
    for (const auto& done : user->researches) {
        const MsgResearch* research = data.GetResearch(done.uid);
        if (research != nullptr && research->bonusType == type)
            acc = fold(acc, research->bonusValue);
    }
    return acc;
}
}  // namespace

// Bonuses compound: two of 0.1 give 1.1 * 1.1 = 1.21.
float UserDataManager::GetSellPriceBonusByResearch() const {
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Price, 1.0f,
                        [](float a, float v) { return a * (1.0f + v); });
}
// These add up from 0, so 0.05 and 0.1 give 0.15.
float UserDataManager::GetCriticalProbBonusByResearch() const {
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Critical, 0.0f,
                        [](float a, float v) { return a + v; });
}
// Returns the share of the cost that remains, not the saving: 0.1 and 0.2 give 0.9 * 0.8 = 0.72.
float UserDataManager::GetBuildCostReduceByResearch() const {
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Build_Cost, 1.0f,
                        [](float a, float v) { return a * (1.0f - v); });
}
float UserDataManager::GetChefExpReduceByResearch() const {
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Exp, 1.0f,
                        [](float a, float v) { return a * (1.0f - v); });
}

}  // namespace pallamore
