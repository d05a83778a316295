#pragma once

#include <cstdint>
#include <string_view>

#include "core/managers/scene_manager.hpp"
#include "data/records/records.hpp"
#include "engine/scene/component.hpp"

namespace pallamore {

class UserDataManager;

// Counts the player's progress on the game data's quests and completes them. Every quest state
// lives in the player record (`quests`, `completed_quest`); the rest of the game reports events
// through one handler per kind. Main thread only.
class QuestManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "QuestManager";
    static void Describe(engine::TypeBuilder<QuestManager>& type);

    static QuestManager* instance;

    // The player manager to work on (tests); null = UserDataManager::instance().
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }

    bool IsQuestComplete(const MsgQuest* quest) const;
    void CompleteQuest(const MsgQuest* quest);
    void ShowQuestCompleteDialog(const MsgQuest& quest);

    void FoodSold(const MsgFood& food);
    void FoodSoldNotMatching(const MsgFood& food);
    void RevenuePerSecUpdated(std::uint64_t val);
    void BuiltStore();
    void StoreLevelUp();
    void ChefFired();
    void HireSkipped();
    void ChatSent();
    void CollectBtnClicked();
    void VideoAdWatched();
    void BoughtDiamond(std::uint64_t amount);
    void SkillUsed();
    void BalloonTapped();
    void FacebookLoggedIn();

    // The revenue per second the revenue quests see: the shown value divided (unsigned integer
    // division) by the whole level value of each running guest-up and price-up skill.
    static std::uint64_t RevenueWithoutBoosts(std::uint64_t shown, float guestUpValue,
                                              bool guestUpRunning, float priceUpValue,
                                              bool priceUpRunning);

  protected:
    void OnCreate() override;
    void OnDestroy() override;

  private:
    UserDataManager& Users() const { return RulesPlayer(mUsers); }
    // Counting handlers: +amount on the first open quest of the type, completing at the target
    // and ending the walk there.
    void Count(MsgQuest::QuestType type, std::uint64_t amount);

    UserDataManager* mUsers = nullptr;
};

}  // namespace pallamore
