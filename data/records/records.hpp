#pragma once

#include <cstddef>

#include "data/records/chef_records.hpp"
#include "data/records/enums.hpp"
#include "data/records/food_records.hpp"
#include "data/records/game_data.hpp"
#include "data/records/network_records.hpp"
#include "data/records/quest_records.hpp"
#include "data/records/research_shop_records.hpp"
#include "data/records/setting_records.hpp"
#include "data/records/shared_records.hpp"
#include "data/records/skill_records.hpp"
#include "data/records/store_records.hpp"
#include "data/records/string_records.hpp"
#include "data/records/user_records.hpp"

// Every record and enumeration of the data model, and the list of the 48 record types.

namespace pallamore {

template <class... Ts>
struct TypeList {
    static constexpr std::size_t kSize = sizeof...(Ts);
};

template <class T>
struct TypeTag {
    using type = T;
};

// The record types, in the order of their keys in the codec's type table.
using AllRecordTypes =
    TypeList<MsgAchievement, MsgChef, MsgChefGrade, MsgChefSales, MsgChefStat, MsgFacebookFriend,
             MsgFloor, MsgFood, MsgFoodUpgrade, MsgGameData, MsgGameForbiddenString, MsgGameString,
             MsgGuest, MsgLocalizedString, MsgNickName, MsgPrice, MsgQuest, MsgRegion, MsgResearch,
             MsgResource, MsgSetting, MsgShopItem, MsgSkill, MsgSkillUpgrade, MsgStore,
             MsgStoreUpgrade, MsgTip, MsgUid, MsgUidAmountAndProb, MsgUidAndAmount, MsgUidAndLevel,
             MsgUidAndProb, MsgUidLevelAndProb, MsgUser, MsgUserChef, MsgUserFood, MsgUserNickName,
             MsgUserQuest, MsgUserRegion, MsgUserResearch, MsgUserSkill, MsgUserStore,
             MultipleResponse, Request, ReqUserLogin, Response, RspUserLogin, Ticket>;

// The enumerations, in the order of their keys.
using AllEnumTypes =
    TypeList<FoodType, MsgAchievement::AchievementType, MsgChef::ChefSkill, MsgQuest::QuestType,
             MsgQuest::RewardType, MsgResearch::BonusType, MsgSetting::DataType,
             MsgShopItem::ShopItemType, PriceType, ProtocolVersion, Result, SkillType, SpecialUid>;

// Calls f(TypeTag<T>{}) for every type of the list, in order.
template <class... Ts, class F>
constexpr void ForEachType(TypeList<Ts...>, F&& f) {
    (f(TypeTag<Ts>{}), ...);
}

}  // namespace pallamore
