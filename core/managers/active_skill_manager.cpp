/*
 * Keeps two countdowns per active skill, one for the running boost and one for the cooldown, in
 * maps keyed by skill uid. The start fills both maps and launches a task that waits for the wall
 * clock and works out the real cooldowns from the player record; frame updates count nothing down
 * until that first check is done. Using a skill sets both countdowns at once, tells the skill
 * listener, and leaves the time stamp to a second task. The queries read the maps, and the swap
 * button blinks when a skill becomes ready.
 */
#include "core/managers/active_skill_manager.hpp"

#include <algorithm>
#include <memory>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/log.hpp"
#include "platform/network/http_transport.hpp"

namespace pallamore {

ActiveSkillManager* ActiveSkillManager::instance = nullptr;

void ActiveSkillManager::Describe(engine::TypeBuilder<ActiveSkillManager>& type) {
    (void)type;
}

void ActiveSkillManager::OnCreate() {
    ClaimInstance(instance, *this);
}

void ActiveSkillManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

void ActiveSkillManager::OnStart() {
    mSkillList = GameDataManager::instance().GetActiveSkills();
    // The large starting cooldown keeps every skill from being ready until the check has replaced
    // it. Active times start at zero, so a boost does not carry on over a new start.
    for (const MsgSkill* skill : mSkillList) {
        mRemainingActivetime[skill->uid] = 0.0f;
        mRemainingCooltime[skill->uid] = kUncheckedCooltime;
    }
    StartTask(CheckCooltimes());
}

void ActiveSkillManager::SetBlink(bool blink) const {
    if (GameUiPort* ui = FindGameUI()) {
        ui->SetSwapButtonBlink(blink);
    }
}

// The record's two lists are matched to the active skills by position. They are only ever
// lengthened here, so entries already saved keep their place and values.
void ActiveSkillManager::PadRecordLists() {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    if (user->skill_used_times.size() < mSkillList.size()) {
        user->skill_used_times.resize(mSkillList.size());
    }
    if (user->skill_cooltime_remains.size() < mSkillList.size()) {
        user->skill_cooltime_remains.resize(mSkillList.size(), 0.0f);
    }
}

void ActiveSkillManager::OnUpdate() {
    // The flag is set at the end of the first check and not cleared again, so a later check on
    // resume runs while the countdowns go on.
    if (!mCooltimeChecked) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    for (const MsgSkill* skill : mSkillList) {
        // Both references stay valid together because inserting into a std::map does not move its
        // other elements.
        float& cool = mRemainingCooltime[skill->uid];
        float& active = mRemainingActivetime[skill->uid];
        const float c0 = cool;
        const float a0 = active;
        cool = std::max(0.0f, c0 - dt);
        active = std::max(0.0f, a0 - dt);
        // Comparing the old value with the new one reports the end once: 0.01 s left and a frame
        // of 0.016 s gives exactly 0 and fires, while the next frame starts from 0 and does not.
        if (c0 > 0.0f && cool == 0.0f) {
            SetBlink(true);
        }
        if (a0 > 0.0f && active == 0.0f) {
            if (SkillListener* world = FindSkillListener()) {
                world->SkillDeactivated(skill->uid);
            }
        }
    }
}

engine::Task ActiveSkillManager::CheckCooltimes() {
    const auto transfer = StartWallClockRequest();
    // The frame's own reference keeps the transfer alive; the condition only looks at it.
    const HttpTransfer* pending = transfer.get();
    co_await engine::WaitUntil{[pending] { return pending->IsDone(); }};
    const engine::LocalDateTime now = WallClockFrom(*transfer);
    // The user is fetched after the wait, not before it, so the pointer is not held across frames
    // in which the record could change.
    PadRecordLists();
    MsgUser* user = Users().user();
    bool anyReady = false;
    const auto all = GameDataManager::instance().GetActiveSkills();
    for (const MsgSkill* skill : mSkillList) {
        // The position among all active skills is the index into the record's lists, so it is
        // looked up there and not counted along mSkillList.
        const auto pos = std::find(all.begin(), all.end(), skill);
        const auto i = static_cast<std::size_t>(pos - all.begin());
        // Without a user or a place in the lists there is nothing to restore, and the skill is
        // ready.
        if (user == nullptr || i >= user->skill_used_times.size() ||
            i >= user->skill_cooltime_remains.size()) {
            mRemainingCooltime[skill->uid] = 0.0f;
            anyReady = true;
            continue;
        }
        std::string& stamp = user->skill_used_times[i];
        float& remain = user->skill_cooltime_remains[i];
        // The stored remainder only tells whether a cooldown was pending. Its amount is not used,
        // since the time left is worked out from the stamp.
        if (remain <= 0.0f || stamp.empty()) {
            mRemainingCooltime[skill->uid] = 0.0f;
            anyReady = true;
            continue;
        }
        const auto used = engine::LocalDateTime::Parse(stamp);
        if (!used) {
            // An unreadable stamp counts as no stamp: the skill is ready, and the check goes on
            // for the other skills instead of stopping the count-down for the whole run.
            engine::LogWarning("ActiveSkillManager: unreadable skill use time \"" + stamp +
                               "\"; treated as none");
            stamp.clear();
            remain = 0.0f;
            mRemainingCooltime[skill->uid] = 0.0f;
            anyReady = true;
            continue;
        }
        // A stamp ahead of now (the clock was set back since the use) counts as a use just now,
        // and is stamped so: the cooldown never grows beyond the skill's own.
        double elapsed = static_cast<double>(now.SecondsSince(*used));
        if (elapsed < 0.0) {
            elapsed = 0.0;
            stamp = now.ToText();
        }
        // With a cooltime of 600 and a use 250 seconds ago, 350 remain; after 600 seconds or more
        // the result is held at exactly 0, which the test below and IsSkillReady rely on.
        const float r =
            std::max(0.0f, static_cast<float>(static_cast<double>(skill->cooltime) - elapsed));
        remain = r;
        mRemainingCooltime[skill->uid] = r;
        if (r == 0.0f) {
            // With the stamp gone, the next check takes the short way for this skill.
            stamp.clear();
            anyReady = true;
        }
    }
    if (anyReady) {
        SetBlink(true);
    }
    // Set last, so the frame updates begin only after every skill has its real cooldown. The
    // changed record stays in memory; this task does not save it.
    mCooltimeChecked = true;
}

// The stamp is the time at which the reply is read, slightly after the use itself. UseSkill has
// already written the remainder by then, so the save holds both. An index of -1, which IndexOf
// gives for an unknown skill, ends the task without a stamp or a save.
engine::Task ActiveSkillManager::CheckSkillUsedTime(std::int32_t idx) {
    const auto transfer = StartWallClockRequest();
    // The frame's own reference keeps the transfer alive; the condition only looks at it.
    const HttpTransfer* pending = transfer.get();
    co_await engine::WaitUntil{[pending] { return pending->IsDone(); }};
    const engine::LocalDateTime now = WallClockFrom(*transfer);
    PadRecordLists();
    MsgUser* user = Users().user();
    if (user == nullptr || idx < 0 ||
        static_cast<std::size_t>(idx) >= user->skill_used_times.size()) {
        co_return;
    }
    user->skill_used_times[static_cast<std::size_t>(idx)] = now.ToText();
    Users().SaveUser();
}

// Levels count from 1, so level 1 reads entry 0. Null means not owned, level 0, or a level beyond
// the list. The pointer refers into the given skill and lives no longer than its list.
const MsgSkillUpgrade* ActiveSkillManager::OwnedLevel(const MsgSkill& skill) const {
    const MsgUserSkill* owned = Users().GetUserSkillByUid(skill.uid);
    if (owned == nullptr || owned->lev == 0 || owned->lev > skill.upgrade_list.size()) {
        return nullptr;
    }
    return &skill.upgrade_list[owned->lev - 1];
}

// Compares uids and not addresses, so a copy of a skill record finds its place too.
std::int32_t ActiveSkillManager::IndexOf(const MsgSkill& skill) const {
    const auto all = GameDataManager::instance().GetActiveSkills();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->uid == skill.uid) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

float ActiveSkillManager::RemainingCooltime(std::uint32_t skillUid) const {
    const auto it = mRemainingCooltime.find(skillUid);
    return it != mRemainingCooltime.end() ? it->second : 0.0f;
}

float ActiveSkillManager::RemainingActivetime(std::uint32_t skillUid) const {
    const auto it = mRemainingActivetime.find(skillUid);
    return it != mRemainingActivetime.end() ? it->second : 0.0f;
}

bool ActiveSkillManager::IsSkillActive(const MsgSkill& skill) const {
    return RemainingActivetime(skill.uid) > 0.0f;
}

bool ActiveSkillManager::IsSkillReady(const MsgSkill& skill) const {
    if (Users().GetUserSkillByUid(skill.uid) == nullptr || IsSkillActive(skill)) {
        return false;
    }
    // Looks in the map directly because RemainingCooltime gives 0 for an unknown uid, which would
    // make an untracked skill look ready. The exact comparison works since the countdown is
    // clamped to 0.
    const auto it = mRemainingCooltime.find(skill.uid);
    return it != mRemainingCooltime.end() && it->second == 0.0f;
}

// A skill that is not owned shows a full cooldown. The ratio is not clamped: right after a use
// with duration 30 and cooltime 600 it is 630 / 600 = 1.05, and it is at most 1 once the boost has
// ended.
float ActiveSkillManager::GetRemainingCoolTimeRatio(const MsgSkill& skill) const {
    if (Users().GetUserSkillByUid(skill.uid) == nullptr) {
        return 1.0f;
    }
    return RemainingCooltime(skill.uid) / static_cast<float>(skill.cooltime);
}

float ActiveSkillManager::GetRemainingActiveTimeRatio(const MsgSkill& skill) const {
    const MsgSkillUpgrade* level = OwnedLevel(skill);
    if (level == nullptr || !IsSkillActive(skill)) {
        return 0.0f;
    }
    return RemainingActivetime(skill.uid) / level->duration;
}

// The first skill of the type in the list decides, even when it is idle; a later one of the same
// type is not looked at.
bool ActiveSkillManager::IsFirstOfTypeActive(SkillType type) const {
    for (const MsgSkill* skill : mSkillList) {
        if (skill->type == type) {
            return IsSkillActive(*skill);
        }
    }
    return false;
}

float ActiveSkillManager::RunningValue(SkillType type) const {
    for (const MsgSkill* skill : mSkillList) {
        if (skill->type == type) {
            const MsgSkillUpgrade* level = OwnedLevel(*skill);
            // An idle skill, or one without a valid level, gives the neutral 1.
            return IsSkillActive(*skill) && level != nullptr ? level->value : 1.0f;
        }
    }
    return 1.0f;
}

// Only a running boost stops a use. The cooldown is not tested here, so callers ask IsSkillReady
// first; a call during the cooldown starts it anew. The useDia flag goes into the log event and
// changes nothing else.
void ActiveSkillManager::UseSkill(const MsgSkill& skill, bool useDia) {
    if (IsSkillActive(skill)) {
        return;
    }
    UserDataManager& users = Users();
    if (const MsgSkillUpgrade* level = OwnedLevel(skill)) {
        const std::int32_t i = IndexOf(skill);
        mRemainingActivetime[skill.uid] = level->duration;
        // Both countdowns start now, so the cooldown includes the boost's duration: with duration
        // 30 and cooltime 600 it starts at 630 and has 600 left when the boost ends.
        const float cool = level->duration + static_cast<float>(skill.cooltime);
        mRemainingCooltime[skill.uid] = cool;
        // The lists must be long enough before the index is used, or the remainder of a newly
        // added skill would not be stored.
        PadRecordLists();
        if (MsgUser* user = users.user();
            user != nullptr && i >= 0 &&
            static_cast<std::size_t>(i) < user->skill_cooltime_remains.size()) {
            user->skill_cooltime_remains[static_cast<std::size_t>(i)] = cool;
        }
        if (SkillListener* world = FindSkillListener()) {
            // Matched by SkillDeactivated in OnUpdate when the active time runs out.
            world->SkillActivated(skill.uid);
        }
        StartTask(CheckSkillUsedTime(i));
        engine::Services().Get<PlayerPlatformPort>().LogEvent(
            "use_skill",
            {{"uid", GameDataManager::instance().GetStrByUid(skill.uid)},
             {"use_dia", Utils::BoolText(useDia)},
             {"playtime", Utils::FloatText(users.user() ? users.user()->playtime : 0.0f)}});
    }
    // Worked out afresh over all skills, so the blinking stops when the skill just used was the
    // last one ready.
    bool anyReady = false;
    for (const MsgSkill* s : mSkillList) {
        anyReady = anyReady || IsSkillReady(*s);
    }
    SetBlink(anyReady);
}

}  // namespace pallamore
