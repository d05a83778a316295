/*
 * Turns game events into progress on the player's quests and grants their rewards. An event
 * handler fetches the player record, walks the open quests in list order, and either adds to an
 * entry's `complete_amount` or tests the current game state against `target_value`. A quest that
 * reaches its target goes through CompleteQuest, which records the uid, shows the dialog, pays the
 * reward, logs and saves. Handlers do nothing while no player record is loaded. Progress that does
 * not complete a quest changes the record in memory and is not saved here.
 */
#include "core/managers/quest_manager.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "data/records/text_keys.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore {

// Null until the first component's OnCreate has run, and null again once that component is
// destroyed.
QuestManager* QuestManager::instance = nullptr;

void QuestManager::Describe(engine::TypeBuilder<QuestManager>& type) {
    (void)type;
}

void QuestManager::OnCreate() {
    // A second QuestManager destroys its own object here and leaves `instance` pointing at the
    // first.
    ClaimInstance(instance, *this);
}

void QuestManager::OnDestroy() {
    // Clears the pointer if it still refers to this component, so the end of a rejected duplicate
    // does not unregister the active manager.
    ReleaseInstance(instance, *this);
}

bool QuestManager::IsQuestComplete(const MsgQuest* quest) const {
    if (quest == nullptr) {
        return false;
    }
    const MsgUser* user = Users().user();
    if (user == nullptr) {
        return false;
    }
    // Completion is kept as a list of uids apart from the progress entries, so a finished quest
    // can remain in `quests` and still count as closed.
    const auto& done = user->completed_quest;
    return std::find(done.begin(), done.end(), quest->uid) != done.end();
}

namespace {

using QuestType = MsgQuest::QuestType;

// The open quests of the player's list, in list order, as (entry index, record).
template <typename Visit>
void ForEachOpenQuest(MsgUser& user, const QuestManager& quests, Visit&& visit) {
    const auto& data = GameDataManager::instance();
    // The list may not change during a walk (completions only append to other lists), but an
    // index keeps the walk sound even when a reward handler touches the record.
    for (std::size_t i = 0; i < user.quests.size(); ++i) {
        // The index is looked up again for each use, so no reference into `quests` is held across
        // a visit. An entry whose uid has no quest record is passed over.
        const MsgQuest* quest = data.GetQuest(user.quests[i].uid);
        if (quest == nullptr || quests.IsQuestComplete(quest)) {
            continue;
        }
        // A visitor returns false to end the walk; handlers that may complete several quests in
        // one event return true throughout.
        if (!visit(user.quests[i], *quest)) {
            return;
        }
    }
}

}  // namespace

void QuestManager::Count(QuestType type, std::uint64_t amount) {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest& entry, const MsgQuest& quest) {
        if (quest.type != type) {
            return true;
        }
        // Each open quest of the type that the walk reaches gains the amount, until one completes.
        // With chat quests at 2 of 10, 4 of 5 and 0 of 3, one message gives 3, then 5 and a
        // completion; the third stays at 0 for this event.
        entry.complete_amount += amount;
        if (entry.complete_amount >= quest.target_value) {
            CompleteQuest(&quest);
            return false;
        }
        return true;
    });
}

void QuestManager::HireSkipped() {
    Count(QuestType::Skip_Hire, 1);
}
void QuestManager::ChefFired() {
    Count(QuestType::Fire_Count, 1);
}
void QuestManager::ChatSent() {
    Count(QuestType::Chat_Count, 1);
}
void QuestManager::CollectBtnClicked() {
    Count(QuestType::Collect_Count, 1);
}
void QuestManager::VideoAdWatched() {
    Count(QuestType::Video_Ad_Count, 1);
}
// Advances by the number of gems bought, not by one per purchase.
void QuestManager::BoughtDiamond(std::uint64_t amount) {
    Count(QuestType::Buy_Gem, amount);
}
void QuestManager::SkillUsed() {
    Count(QuestType::Skill_Count, 1);
}
void QuestManager::BalloonTapped() {
    Count(QuestType::Balloon_Tap_Count, 1);
}

// Compares the current rate with the target and stores no progress. At most one quest completes
// per call, so a rate that satisfies two quests needs two calls to close both.
void QuestManager::RevenuePerSecUpdated(std::uint64_t val) {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest&, const MsgQuest& quest) {
        if (quest.type == QuestType::Revenue_Per_Sec && quest.target_value <= val) {
            CompleteQuest(&quest);
            return false;
        }
        return true;
    });
}

void QuestManager::StoreLevelUp() {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    std::uint32_t sum = 0;  // summed in 32 bits, as the level total always was
    for (const auto& store : user->stores) {
        sum += store.lev;
    }
    // The total covers the restaurants of all regions and is tested afresh at each call, so
    // nothing is accumulated in the entry. The walk ends at the first quest completed.
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest&, const MsgQuest& quest) {
        if (quest.type != QuestType::Total_Store_Level) {
            return true;
        }
        if (sum >= quest.target_value) {
            CompleteQuest(&quest);
            return false;
        }
        return true;
    });
}

void QuestManager::FoodSold(const MsgFood& food) {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    // A sale can match a quest by dish uid or by cuisine, and one sale may advance and complete
    // several quests, because the walk goes on after a completion.
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest& entry, const MsgQuest& quest) {
        const bool counts =
            (quest.type == QuestType::Sell_Count_Food && quest.target_uid == food.uid) ||
            (quest.type == QuestType::Sell_Count_Type && quest.target_type == food.type);
        if (counts) {
            entry.complete_amount += 1;
            if (entry.complete_amount >= quest.target_value) {
                CompleteQuest(&quest);
            }
        }
        return true;
    });
}

void QuestManager::FoodSoldNotMatching(const MsgFood& food) {
    (void)food;
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest& entry, const MsgQuest& quest) {
        if (quest.type == QuestType::Sell_Count_Not_Mathched) {
            entry.complete_amount += 1;
            if (entry.complete_amount >= quest.target_value) {
                CompleteQuest(&quest);
            }
        }
        return true;
    });
}

void QuestManager::BuiltStore() {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest& entry, const MsgQuest& quest) {
        const auto& stores = user->stores;
        if (quest.type == QuestType::All_Same_Restaurant) {
            // The size test must come first, since the range below runs to `begin() +
            // target_value`. The leading restaurants of the list must all have the target uid: for
            // a target of 3, uids 7, 7, 7, 9 satisfy a quest for 7, while 7, 9, 7, 7 do not.
            if (stores.size() >= quest.target_value &&
                std::all_of(stores.begin(),
                            stores.begin() + static_cast<std::ptrdiff_t>(quest.target_value),
                            [&](const MsgUserStore& s) { return s.uid == quest.target_uid; })) {
                entry.complete_amount = 1;
                CompleteQuest(&quest);
            }
        } else if (quest.type == QuestType::Total_Store_Count) {
            // Here the position in the list does not matter; restaurants with the target uid are
            // counted wherever they stand.
            const auto count = static_cast<std::uint64_t>(
                std::count_if(stores.begin(), stores.end(),
                              [&](const MsgUserStore& s) { return s.uid == quest.target_uid; }));
            if (count >= quest.target_value) {
                CompleteQuest(&quest);
            }
        }
        return true;
    });
}

void QuestManager::FacebookLoggedIn() {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        return;
    }
    ForEachOpenQuest(*user, *this, [&](MsgUserQuest&, const MsgQuest& quest) {
        if (quest.type == QuestType::Facebook) {
            CompleteQuest(&quest);
        }
        return true;
    });
}

void QuestManager::CompleteQuest(const MsgQuest* quest) {
    if (quest == nullptr || IsQuestComplete(quest)) {
        return;
    }
    UserDataManager& users = Users();
    MsgUser* user = users.user();
    if (user == nullptr) {
        return;
    }
    // Recorded before the dialog and the reward, so a nested call for the same quest returns at
    // the check above and cannot pay twice.
    user->completed_quest.push_back(quest->uid);
    ShowQuestCompleteDialog(*quest);

    switch (quest->reward_type) {
        case MsgQuest::RewardType::Diamond:
            if (GameUiPort* ui = FindGameUI()) {
                ui->GainDia(quest->reward_amount);
            }
            break;
        case MsgQuest::RewardType::Chef:
            if (const MsgChef* chef = GameDataManager::instance().GetChef(quest->reward_uid)) {
                // Passing null for the owned chef creates a new one at level 1 with no floor
                // assigned. The salary bounds are then set to 0, as SetChefSalary is not used for
                // a reward.
                MsgUserChef userChef = users.GenerateRandomChefStat(*chef, nullptr);
                userChef.is_facebook_friend = false;
                userChef.cost_min = 0;
                userChef.cost_max = 0;
                users.user()->chefs.push_back(std::move(userChef));
            }
            break;
        case MsgQuest::RewardType::Nickname: {
            MsgUserNickName title;
            title.uid = quest->reward_uid;
            user->nicknames.push_back(std::move(title));
            break;
        }
        default:
            break;
    }

    engine::Services().Get<PlayerPlatformPort>().LogEvent(
        "quest_complete", {{"uid", GameDataManager::instance().GetStrByUid(quest->uid)},
                           {"playtime", Utils::FloatText(users.user()->playtime)}});
    // Saved after the reward is added, so the completed uid and a chef or nickname reach storage
    // together.
    users.SaveUser();
}

void QuestManager::ShowQuestCompleteDialog(const MsgQuest& quest) {
    GameUiPort* ui = FindGameUI();
    if (ui == nullptr) {
        return;
    }
    // The callback keeps copies of these two values and therefore does not depend on the quest
    // reference when the dialog calls it later.
    const bool facebook = quest.type == QuestType::Facebook;
    const std::uint32_t titleUid = quest.title;
    ui->ShowQuestCompleteDialog(quest, [facebook, titleUid] {
        // A Facebook quest ends with its own dialog; other types go on to offer sharing.
        if (facebook) {
            return;
        }
        const std::string title = StringTable::Get(titleUid);
        engine::Services().Get<PlayerHudPort>().ShowShareDialog(
            ShareType::QUEST,
            Utils::FormatText(StringTable::Get(text_keys::kStrMsgFbShareQuest),
                              {title, std::to_string(SettingInt("reward_facebook_share"))}),
            Utils::FormatText(StringTable::Get(text_keys::kStrFbCaptionQuest), {title}));
    });
    ui->SetShowQuestBadge(true);
}

std::uint64_t QuestManager::RevenueWithoutBoosts(std::uint64_t shown, float guestUpValue,
                                                 bool guestUpRunning, float priceUpValue,
                                                 bool priceUpRunning) {
    auto divide = [](std::uint64_t value, float factor) {
        // The fraction is dropped before dividing. A shown value of 1000 with a running guest-up
        // of 2.5 gives 1000 / 2 = 500, and a running price-up of 3 then gives 166. The test below
        // is written as a negation so that a NaN factor also leaves the value unchanged.
        const float whole = std::trunc(factor);
        // A factor below 1 would divide by zero: the boost is then left in.
        if (!(whole >= 1.0f)) {
            return value;
        }
        return value / static_cast<std::uint64_t>(whole);
    };
    if (guestUpRunning) {
        shown = divide(shown, guestUpValue);
    }
    if (priceUpRunning) {
        shown = divide(shown, priceUpValue);
    }
    return shown;
}

}  // namespace pallamore
