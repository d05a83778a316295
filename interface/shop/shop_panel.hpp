#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/records/research_shop_records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/system/platform_info.hpp"

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

namespace pallamore {

class UIInfiniteTableView;

// ---- The rewarded video (the shop's video row and the HUD's advert button) ---------------------

// Shows a rewarded video through the advert port. The reward counts the video ("click_video_ad");
// a video watched to its reward pays the setting "reward_video_ad" in gems, counts for the
// quests, shows the amount and starts the waiting interval. With `noticeWhenSkipped` a video
// closed early shows "str.msg.video.skipped" and starts the interval too; without it, it
// changes nothing. `afterClose` runs when the video has gone (either way).
void PlayRewardVideo(bool noticeWhenSkipped, std::function<void()> afterClose = {});

// The description of the video row: "advertisement " before the first "video" (any case) unless
// the language is Korean, Japanese or Chinese, then " ({0}개)" (Korean) or " ({0}EA)" with
// `amount`.
std::string VideoDescription(const std::string& desc, std::uint32_t amount,
                             engine::SystemLanguage language);

// Whether a tap on the item may start an app-store purchase: only gem packs sold for cash are
// granted when the store delivers, so nothing else is ever charged.
bool IsPurchasable(const MsgShopItem& item);

// ---- MenuPanel_Shop ----------------------------------------------------------------------------

// The shop menu panel "MenuPanel_Shop": every shop item of the game data in the recycling list
// "Panel/List" (cells "UI/MenuCell_ShopItem"). The video row plays a rewarded video; a gem pack
// starts its purchase under the "Loading..." overlay, which the world's purchase handler hides
// when the store answers. A purchase that cannot start, or that gets no answer in
// kPurchaseAnswerSeconds of real time, ends the overlay with the purchase-failed notice.
class MenuPanel_Shop : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Shop";
    static void Describe(engine::TypeBuilder<MenuPanel_Shop>& type);

    static constexpr double kPurchaseAnswerSeconds = 90.0;

    void LoadItems(bool resetPosition);
    // The HUD's opening call.
    void LoadItemsKeepPosition() { LoadItems(false); }
    void OnBtnClose();
    void OnTouchItem(const MsgShopItem& item);

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    UIInfiniteTableView* List();
    engine::Task WaitForPurchaseAnswer();
    void EndLoading(bool failed);

    engine::Handle<engine::GameObject> mList;
    engine::TaskHandle mPurchaseWait;
};

// ---- MenuCell_ShopItem -------------------------------------------------------------------------

// One shop row: "Bg", "Icon" (with the video mark "Icon/AdIcon"), "Title", "Desc" and the button
// "Btn" with "Btn/Txt" and "Btn/Price".
class MenuCell_ShopItem : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_ShopItem";
    static void Describe(engine::TypeBuilder<MenuCell_ShopItem>& type);

    using MenuCell_Shop_OnTouch = std::function<void(const MsgShopItem& item)>;

    void SetData(const MsgShopItem& shopItem, MenuCell_Shop_OnTouch dele);
    std::string GetDescString(const MsgShopItem& item);
    void OnTouch();
    const MsgShopItem& Item() const { return mShopItem; }

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void SetAdIconVisible(bool visible);
    void SetButtonEnabled(bool enabled);
    // A cash item's price and button: the store's price, "Loading" while it starts, nothing
    // and a disabled button when it cannot start.
    void ShowCashPrice();

    MenuCell_Shop_OnTouch mDeleOnTouch;
    MsgShopItem mShopItem;
    bool mHasItem = false;
    engine::Handle<engine::Sprite> mIcon;
    engine::Handle<engine::Sprite> mBgImage;
    engine::Handle<engine::Label> mTitleLabel;
    engine::Handle<engine::Label> mDescLabel;
    engine::Handle<engine::Label> mBtnTxt;
    engine::Handle<engine::Label> mPriceTxt;
    engine::Handle<engine::Button> mBtn;
    engine::Handle<engine::GameObject> mAdIcon;
};

// Registers the panel and its cell so that layouts can name them. Idempotent.
void RegisterShopComponents();

}  // namespace pallamore
