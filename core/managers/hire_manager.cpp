/*
 * Runs the chef search from its start to its end and keeps a small state for the chef screens.
 * Starting a search records it with the player manager, schedules a delayed call and, unless the
 * player refused it, a local notification. The end comes through that call or through a state
 * check that finds the time already reached; both go through the same finishing method.
 */
#include "core/managers/hire_manager.hpp"

#include <cmath>
#include <cstdio>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "data/records/text_keys.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "platform/native/device_facades.hpp"

namespace pallamore {

HireManager* HireManager::instance = nullptr;

void HireManager::Describe(engine::TypeBuilder<HireManager>& type) {
    // CallLater and CancelCall use this same name, so the texts must stay equal.
    type.Method("SearchFinished", &HireManager::SearchFinished);
}

void HireManager::OnCreate() {
    // Fills only what is still empty, so functions set before creation are kept.
    if (!mPush.add) {
        mPush.add = [](const std::string& key, const std::string& date, const std::string& msg,
                       std::int32_t badge, const std::string& picture) {
            KobalGameLocalPush::AddLocalPush(key, date, msg, badge, picture);
        };
    }
    if (!mPush.remove) {
        mPush.remove = [](const std::string& key) { KobalGameLocalPush::RemoveLocalPush(key); };
    }
    ClaimInstance(instance, *this);
}

void HireManager::OnStart() {
    mState = HIRE_STATE::NONE;
    CheckState();
}

void HireManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

bool HireManager::HasApplicants() {
    const MsgUser* user = Users().user();
    return user != nullptr && !user->applied_chefs.empty();
}

// Fields are padded with zeros: 5 March 2024, 07:08:09 gives "20240305070809".
std::string HireManager::LocalPushDate(std::int64_t localSecondsSinceEpoch) {
    const auto t = engine::LocalDateTime::FromSecondsSinceEpoch(localSecondsSinceEpoch);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.Year(), t.Month(), t.Day(),
                  t.Hour(), t.Minute(), t.Second());
    return text;
}

void HireManager::StartSearching() {
    UserDataManager& users = Users();
    mState = HIRE_STATE::SEARCHING;
    users.StartSearching();
    // The bonus is a fraction: an interval of 600 with a bonus of 0.25 gives 450 seconds.
    const float t =
        SettingFloat("interval_search") * (1.0f - users.GetSearchTimeBonusByPassiveSkill());
    // Drops the end of an earlier search, which would otherwise finish this one too soon.
    CancelCall("SearchFinished");
    CallLater("SearchFinished", t);
    const MsgUser* user = users.user();
    if (user != nullptr && !user->refused_localpush && mPush.add) {
        const auto now = engine::DefaultClock().Now();
        // Cut to whole seconds and added to local time, as the date text is local too.
        const auto fire = now.SecondsSinceEpoch() + static_cast<std::int64_t>(std::floor(t));
        mPush.add(std::string(kLocalPushKey), LocalPushDate(fire),
                  StringTable::Get(text_keys::kStrLocalpushSearchFinished), 1, "");
    }
}

void HireManager::SearchFinished() {
    // The search has ended in the running game, so the notification is no longer needed.
    if (mPush.remove) {
        mPush.remove(std::string(kLocalPushKey));
    }
    // Applicants already waiting are left alone when the end is reached a second time.
    if (!HasApplicants()) {
        Users().SearchFinished();
    }
    mState = HIRE_STATE::SEARCH_FINISHED;
    if (GameUiPort* ui = FindGameUI()) {
        ui->CheckChefHireBadge();
    }
}

void HireManager::CheckState() {
    UserDataManager& users = Users();
    if (users.IsSearchingChefs()) {
        const float r = users.GetRemainingTimeToSearch();
        // Time left is negative: -12.5 schedules the end in 12.6 seconds, the extra 0.1 putting
        // the call just past the recorded end. Zero or more means that the end is reached.
        if (r >= 0.0f) {
            mState = HIRE_STATE::SEARCH_FINISHED;
            if (!HasApplicants()) {
                users.SearchFinished();
            }
            // The search is finished directly below, so the pending call must not finish it again.
            CancelCall("SearchFinished");
            SearchFinished();
        } else {
            mState = HIRE_STATE::SEARCHING;
            // One pending end per search: repeated checks replace the call instead of stacking
            // another one each time.
            CancelCall("SearchFinished");
            CallLater("SearchFinished", std::fabs(r) + 0.1f);
        }
    } else if (HasApplicants()) {
        mState = HIRE_STATE::SEARCH_FINISHED;
    }
}

// Not a plain read: the check can finish a search that is due, with its notification and badge.
// State() only reads.
HireManager::HIRE_STATE HireManager::GetHireState() {
    CheckState();
    return mState;
}

}  // namespace pallamore
