#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "core/managers/scene_manager.hpp"
#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/task.hpp"

namespace pallamore {

class UserDataManager;

// The player's timed boosts: per active skill the remaining active time and cooldown, counted
// down every frame on game time. Each use is stamped in the player record with the wall clock
// (date-time service, else the device clock), from which the cooldowns are restored at start
// and on every resume. Main thread only.
class ActiveSkillManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ActiveSkillManager";
    static void Describe(engine::TypeBuilder<ActiveSkillManager>& type);

    static ActiveSkillManager* instance;

    static constexpr float kUncheckedCooltime = 9999.0f;

    void SetUserDataManager(UserDataManager* users) { mUsers = users; }

    void UseSkill(const MsgSkill& skill, bool useDia);
    bool IsSkillReady(const MsgSkill& skill) const;
    bool IsSkillActive(const MsgSkill& skill) const;
    float GetRemainingCoolTimeRatio(const MsgSkill& skill) const;
    float GetRemainingActiveTimeRatio(const MsgSkill& skill) const;
    bool IsInstantSellActive() const { return IsFirstOfTypeActive(SkillType::Instant_Sell); }
    bool IsPriceUpActive() const { return IsFirstOfTypeActive(SkillType::Price_Up); }
    bool IsGuestUpActive() const { return IsFirstOfTypeActive(SkillType::Guest_Up); }
    // The level value of the first skill of the type while it runs; 1 otherwise.
    float RunningValue(SkillType type) const;

    // The cooldown check against the wall clock (started by the first frame and on resume).
    engine::Task CheckCooltimes();
    // Stamps the use of the skill at `idx` of the active skills, then saves.
    engine::Task CheckSkillUsedTime(std::int32_t idx);

    bool CooltimeChecked() const { return mCooltimeChecked; }
    float RemainingCooltime(std::uint32_t skillUid) const;
    float RemainingActivetime(std::uint32_t skillUid) const;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    UserDataManager& Users() const { return RulesPlayer(mUsers); }
    bool IsFirstOfTypeActive(SkillType type) const;
    const MsgSkillUpgrade* OwnedLevel(const MsgSkill& skill) const;
    std::int32_t IndexOf(const MsgSkill& skill) const;
    // Makes the record's two skill lists as long as the active skills ("" and 0).
    void PadRecordLists();
    void SetBlink(bool blink) const;

    std::map<std::uint32_t, float> mRemainingCooltime;
    std::map<std::uint32_t, float> mRemainingActivetime;
    bool mCooltimeChecked = false;
    std::vector<const MsgSkill*> mSkillList;
    UserDataManager* mUsers = nullptr;
};

}  // namespace pallamore
