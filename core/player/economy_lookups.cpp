// The player manager's lookups, the chat identity, the ignore list and the advert timing.
#include "core/player/economy_internal.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore {

using namespace economy_detail;

// ---- Lookups --------------------------------------------------------------------------------

namespace {
// Searches from the front and returns the first match, or null. The pointer leads into the vector
// itself, so a change through it edits the player's record, and adding or erasing elements can
// leave it dangling.
template <class T>
T* FindByUid(std::vector<T>& list, std::uint32_t uid) {
    for (auto& item : list) {
        if (item.uid == uid)
            return &item;
    }
    return nullptr;
}
}  // namespace

MsgUserFood* UserDataManager::GetUserFoodByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->foods, uid) : nullptr;
}
MsgUserFood* UserDataManager::GetUserFoodByUid(std::string_view uidStr) {
    return GetUserFoodByUid(Data().GetUidByString(uidStr));
}
MsgUserChef* UserDataManager::GetUserChefByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->chefs, uid) : nullptr;
}
MsgUserResearch* UserDataManager::GetUserResearchByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->researches, uid) : nullptr;
}
// Several restaurants may share a uid; this gives the first in the list. Use GetUserStore to reach
// a particular one.
MsgUserStore* UserDataManager::GetUserStoreByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->stores, uid) : nullptr;
}
// Floor and region together identify a restaurant, because floor numbers start again at 1 in each
// region.
MsgUserStore* UserDataManager::GetUserStore(std::uint32_t floor, std::uint32_t region) {
    if (!mUser)
        return nullptr;
    for (auto& store : mUser->stores) {
        if (store.floor == floor && store.region == region)
            return &store;
    }
    return nullptr;
}
MsgUserSkill* UserDataManager::GetUserSkillByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->skills, uid) : nullptr;
}
// FindByUid needs a non-const list. That works in this const method because mUser is a smart
// pointer, whose constness does not extend to the user behind it.
const MsgUserSkill* UserDataManager::GetUserSkillByUid(std::uint32_t uid) const {
    return mUser ? FindByUid(mUser->skills, uid) : nullptr;
}
MsgUserRegion* UserDataManager::GetUserRegionByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->regions, uid) : nullptr;
}
MsgUserQuest* UserDataManager::GetUserQuestByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->quests, uid) : nullptr;
}
// A quest the player has no record of gives 0, the same as a recorded quest without progress.
std::uint64_t UserDataManager::GetProgressAmount(const MsgQuest& quest) const {
    if (!mUser)
        return 0;
    for (const auto& q : mUser->quests) {
        if (q.uid == quest.uid)
            return q.complete_amount;
    }
    return 0;
}
bool UserDataManager::HasNickName(std::uint32_t uid) const {
    return mUser && std::any_of(mUser->nicknames.begin(), mUser->nicknames.end(),
                                [&](const MsgUserNickName& n) { return n.uid == uid; });
}

// ---- Chat identity, ignore list, advert timing --------------------------------------------

std::int32_t UserDataManager::ChatNameHash(std::string_view name) {
    // This is the 32-bit FNV-1a hash, and the multiplication is meant to wrap. The same name gives
    // the same id on every run, and the id can be negative: an empty name gives -2128831035.
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash of non-ASCII names.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

bool UserDataManager::GetUserNameToChat(std::string& userName, std::int32_t& userId) const {
    // The word "name", in any letter case, stands for a player without a name. A missing user
    // takes the same path, so mUser is known to exist once the test below is passed.
    std::string lower = mUser ? mUser->name.Str() : std::string("name");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "name") {
        userName = "name";
        userId = 0;
        return false;
    }
    userName = mUser->name.Str();
    userId = ChatNameHash(userName);
    return true;
}

// Each step covers five restaurants over all regions: 5 give grade 1, 6 give grade 2, 25 give
// grade 5, and 26 or more give grade 6. Without a user the grade is 1.
std::int32_t UserDataManager::GetUserChatGrade() const {
    const std::size_t n = mUser ? mUser->stores.size() : 0;
    if (n <= 5)
        return 1;
    if (n <= 10)
        return 2;
    if (n <= 15)
        return 3;
    if (n <= 20)
        return 4;
    if (n <= 25)
        return 5;
    return 6;
}

void UserDataManager::UpdateChatUserInfo() {
    PlayerChatPort& chat = engine::Services().Get<PlayerChatPort>();
    ChatUserInfo* info = chat.ChatUser();
    if (info == nullptr)
        return;
    const std::int32_t grade = GetUserChatGrade();
    std::string name;
    std::int32_t id = 0;
    // The name call comes first because it fills `id`. An unnamed player, or one whose id is
    // unchanged, gets only a new grade.
    if (GetUserNameToChat(name, id) && info->userId != id) {
        // The chat takes the new name (and forgets the old id); the id is the name's hash.
        chat.UpdateChatUserName(name);
        *info = ChatUserInfo{ChatNameHash(name), name, grade};
    } else {
        info->userGrade = grade;
    }
}

void UserDataManager::AddIgnoreList(const std::string& name) {
    // A name already listed is not added again, so the stored text does not gain duplicates.
    if (std::find(mIgnoreList.begin(), mIgnoreList.end(), name) != mIgnoreList.end())
        return;
    auto& prefs = Prefs();
    // The names are stored as one comma-separated text. The new name is appended to that text and
    // not to mIgnoreList, which is why the log line adds 1 to its size.
    std::string text = prefs.GetString("ignore_list", "");
    if (!text.empty())
        text += ",";
    text += name;
    // The names stay out of the log (they identify other players).
    engine::LogDebug("ignore list: " + std::to_string(mIgnoreList.size() + 1) + " names");
    prefs.SetString("ignore_list", text);
    LoadIgnoreList();
}

void UserDataManager::RemoveIgnoreList(const std::string& name) {
    // Here the list in memory changes first and the stored text is rebuilt from it: a, b and c
    // without b is stored as "a,c". Removing the only name stores an empty text.
    std::erase(mIgnoreList, name);
    std::string text;
    for (std::size_t i = 0; i < mIgnoreList.size(); ++i) {
        if (i != 0)
            text += ",";
        text += mIgnoreList[i];
    }
    engine::LogDebug("ignore list: " + std::to_string(mIgnoreList.size()) + " names");
    Prefs().SetString("ignore_list", text);
    LoadIgnoreList();
}

bool UserDataManager::IsWaitingForVideoAdInterval() const {
    if (!mUser)
        return false;
    auto last = ParseStamp(mUser->last_video_ad_time, "last video advert");
    if (!last)
        return false;
    // A missing or unreadable stamp has already returned false, so no advert is held back by it. A
    // stamp ahead of the clock counts as zero elapsed, which gives one full interval and no more.
    return ElapsedSince(*last) < static_cast<double>(SettingFloat("interval_video_ad"));
}

std::int32_t UserDataManager::GetRemainingSecondToVideoAdReady() const {
    if (!mUser)
        return 0;
    auto last = ParseStamp(mUser->last_video_ad_time, "last video advert");
    if (!last)
        return 0;
    const double remaining =
        static_cast<double>(SettingFloat("interval_video_ad")) - ElapsedSince(*last);
    // Written as a negation so that a NaN also ends as 0.
    if (!(remaining > 0.0))
        return 0;
    // The cast drops the fraction, so 59.9 seconds gives 59. Values beyond the 32-bit range are
    // capped first, because converting them would be undefined.
    return remaining >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(remaining);
}

}  // namespace pallamore
