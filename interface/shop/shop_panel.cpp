/*
 * Shows the shop list, plays rewarded videos and starts gem purchases. LoadItems gives the table
 * view a callback that fills each recycled cell with its item and a touch callback leading back to
 * OnTouchItem. The cells then poll the store and the advert port in their updates, so prices,
 * waiting times and buttons change without a reload. A purchase runs under the dark panel, which
 * doubles as the signal between the parts: while it is up the purchase is pending, and once it is
 * hidden WaitForPurchaseAnswer stops waiting.
 */
#include "interface/shop/shop_panel.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/sound_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/ports/online_ports.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

using ItemType = MsgShopItem::ShopItemType;

// Get throws for an id it cannot resolve; TryGet is then asked for the same id, so one bad text
// does not stop a row from being filled.
std::string TextOf(std::uint32_t uid) {
    try {
        return StringTable::Get(uid);
    } catch (const StringTableError&) {
        return StringTable::TryGet(uid);
    }
}

void ShowNotice(const std::string& title, const std::string& msg) {
    Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), nullptr, nullptr, false,
                      false);
}

// The notices after a rewarded video, with the layout's own caption on their one button.
void ShowVideoNotice(const std::string& msg) {
    Utils::ShowDialog("UI/Dialog_Single", UiText("str.notice").c_str(), msg.c_str(), nullptr,
                      nullptr, false, false);
}

// Looked up by path on each call and null when the scene has no such object, so callers test the
// result.
engine::GameObject* DarkPanel() {
    return engine::World::Current().FindPath("UI Root/DarkPanel");
}

// The price itself is tested before its type is read, so an item without a price counts as not
// sold for cash.
bool IsCash(const MsgShopItem& item) {
    return item.price && item.price->type == PriceType::P_Cash;
}

}  // namespace

// ---- The rewarded video ------------------------------------------------------------------------

void PlayRewardVideo(bool noticeWhenSkipped, std::function<void()> afterClose) {
    // The port reports in separate steps. onRewarded only counts and logs the video; the gems are
    // paid in onClosed, which learns from its `rewarded` flag whether the video was watched far
    // enough.
    AdvertPort& adverts = OnlinePorts::Adverts();
    AdvertPort::RewardVideoCallbacks callbacks;
    callbacks.onRewarded = [](const std::string&, const std::string&) {
        auto& users = UserDataManager::instance();
        MsgUser* user = users.user();
        if (user == nullptr) {
            return;
        }
        // Raised before the event is built, so the logged count includes this video: a stored 4 is
        // logged as "5".
        ++user->video_ad_click_count;
        engine::Services().Get<PlayerPlatformPort>().LogEvent(
            "click_video_ad", {{"platform", OnlinePorts::Adverts().NetworkName()},
                               {"click_count", std::to_string(user->video_ad_click_count)},
                               {"playtime", users.PlaytimeText()}});
    };
    callbacks.onClosed = [noticeWhenSkipped, afterClose](const std::string&, bool rewarded) {
        MsgUser* user = UserDataManager::instance().user();
        if (rewarded) {
            // Puts game time back to normal speed, whatever scale was in force while the video
            // played.
            engine::Time::SetTimeScale(1.0f);
            const auto amount = static_cast<std::uint64_t>(SettingInt("reward_video_ad"));
            // The HUD and the quest manager are tested apart, so a missing one does not keep the
            // other from hearing of the video.
            if (GameUiPort* ui = FindGameUI()) {
                ui->GainDia(amount);
            }
            if (QuestManager* quests = QuestManager::instance) {
                quests->VideoAdWatched();
            }
            ShowVideoNotice(Utils::FormatText(UiText("str.msg.video.rewad.complete"),
                                              {std::to_string(amount)}));
        } else if (noticeWhenSkipped) {
            ShowVideoNotice(UiText("str.msg.video.skipped"));
        }
        // A rewarded video starts the interval whatever the caller asked for. A skipped one does
        // so only with noticeWhenSkipped, so the shop, which passes false, lets the player try
        // again at once.
        if (user != nullptr && (rewarded || noticeWhenSkipped)) {
            // Starts the waiting interval; it reaches the file with the next save.
            user->last_video_ad_time = engine::DefaultClock().Now().ToText();
        }
        // Runs last so that a caller refreshing its rows already sees the new waiting interval.
        // The test is needed because the default argument is an empty function, and calling one
        // throws.
        if (afterClose) {
            afterClose();
        }
    };
    // An error shows no notice, starts no interval and does not call afterClose.
    callbacks.onError = [](const std::string&) {};
    adverts.ShowRewardVideo(std::move(callbacks));
}

// For English, "Watch Video" with amount 5 finds "video" at 6 and gives "Watch advertisement Video
// (5EA)". A text without the word only gets the count.
std::string VideoDescription(const std::string& desc, std::uint32_t amount,
                             engine::SystemLanguage language) {
    using L = engine::SystemLanguage;
    const bool asian = language == L::Korean || language == L::Japanese || language == L::Chinese ||
                       language == L::ChineseSimplified || language == L::ChineseTraditional;
    std::string text = desc;
    if (!asian) {
        // The search runs on a lower-case copy and the insertion on the original, which keeps its
        // capitals. Lowering byte by byte keeps the length, so the position found fits both
        // strings.
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t at = lower.find("video");
        if (at != std::string::npos) {
            text.insert(at, "advertisement ");
        }
    }
    // Only the suffix goes through FormatText, so braces within the description are left as they
    // are.
    text += Utils::FormatText(language == L::Korean ? " ({0}\xea\xb0\x9c)" : " ({0}EA)",
                              {std::to_string(amount)});
    return text;
}

// The tap and the button state both ask this, so they agree. A cash gem pack with an empty product
// id is refused too, as there would be nothing to ask the store for.
bool IsPurchasable(const MsgShopItem& item) {
    return item.type == ItemType::BuyGem && IsCash(item) &&
           !item.product_id_playstore.IsNullOrEmpty();
}

// ---- MenuPanel_Shop ----------------------------------------------------------------------------

void MenuPanel_Shop::Describe(engine::TypeBuilder<MenuPanel_Shop>& type) {
    // The registered name "LoadItems" leads to the variant without a parameter, which keeps the
    // scroll position.
    type.Method("LoadItems", &MenuPanel_Shop::LoadItemsKeepPosition)
        .Method("OnBtnClose", &MenuPanel_Shop::OnBtnClose);
}

void MenuPanel_Shop::OnCreate() {
    mList = Owner().FindChild("Panel/List");
    Utils::SetLabelText(&Owner(), "Title", "str.title.shop");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
}

UIInfiniteTableView* MenuPanel_Shop::List() {
    // Looks the list up again while the handle is empty, so LoadItems also works when it is called
    // before OnCreate.
    if (!mList) {
        mList = Owner().FindChild("Panel/List");
    }
    engine::GameObject* list = mList.Get();
    return list != nullptr ? list->GetComponent<UIInfiniteTableView>() : nullptr;
}

void MenuPanel_Shop::LoadItems(bool resetPosition) {
    UIInfiniteTableView* view = List();
    // Without a list or loaded game data nothing is touched, and the panel keeps the rows it has.
    if (view == nullptr || !GameDataManager::instance().IsLoaded()) {
        return;
    }
    const auto& items = GameDataManager::instance().shopItems();
    engine::Handle<MenuPanel_Shop> self(this);
    // The callback runs again whenever a cell is recycled or refreshed, long after this call. It
    // therefore reads the item list afresh and checks the index against its present size, not the
    // size passed to Init.
    view->Init(static_cast<int>(items.size()), [self](UIInfiniteTableCellItem& item, int index) {
        const auto& list = GameDataManager::instance().shopItems();
        engine::GameObject* target = item.TargetObject();
        auto* cell = target != nullptr ? target->GetComponent<MenuCell_ShopItem>() : nullptr;
        if (cell == nullptr || index < 0 || static_cast<std::size_t>(index) >= list.size()) {
            return;
        }
        // The cell may outlive the panel, so the touch goes through the handle and is dropped when
        // the panel is gone.
        cell->SetData(list[static_cast<std::size_t>(index)], [self](const MsgShopItem& touched) {
            if (MenuPanel_Shop* panel = self.Get()) {
                panel->OnTouchItem(touched);
            }
        });
    });
    if (resetPosition) {
        view->ScrollToNearByIndex(0, true);
    }
}

void MenuPanel_Shop::OnUpdate() {
    if (!GetWorld().Input().BackPressed()) {
        return;
    }
    const GameUiPort* ui = FindGameUI();
    // While a dialog is showing, the back key belongs to it. Without a HUD the panel cannot tell,
    // and stays open.
    if (ui != nullptr && !ui->IsDialogShowing()) {
        OnBtnClose();
    }
}

void MenuPanel_Shop::OnBtnClose() {
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayFx(SoundManager::FX::Button, false);
    }
    // The panel is only hidden, so the next opening finds its cells and scroll position again.
    // Scene scrolling is turned back on here.
    Owner().SetActive(false);
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(true);
    }
    if (DialogHost* host = FindDialogHost()) {
        host->CheckAllBadegeToShow();
    }
}

void MenuPanel_Shop::OnTouchItem(const MsgShopItem& item) {
    switch (item.type) {
        case ItemType::Cpi_Ad:
            break;
        case ItemType::Video_Ad: {
            engine::Handle<MenuPanel_Shop> self(this);
            // The refresh after the switch may run while the video is still playing, so the row is
            // refreshed once more when it closes. The panel may be gone by then, hence the handle.
            PlayRewardVideo(false, [self] {
                if (MenuPanel_Shop* panel = self.Get()) {
                    if (UIInfiniteTableView* view = panel->List()) {
                        view->RefreshAllCells();
                    }
                }
            });
            break;
        }
        default:
            if (!IsPurchasable(item)) {
                // Only gem packs are granted on delivery: anything else would be charged for
                // nothing.
                break;
            }
            // The overlay must be up before the purchase starts: an answer given during
            // PurchaseItem can then hide it, and the wait started afterwards ends at its first
            // check.
            if (engine::GameObject* dark = DarkPanel()) {
                if (auto* label = dark->FindChildComponent<engine::Label>("Bg/Txt")) {
                    label->SetText("Loading...");
                }
                dark->SetActive(true);
            }
            if (OnlinePorts::Purchases().PurchaseItem(item.product_id_playstore.Str())) {
                // Ends the wait of an earlier purchase, whose older deadline would otherwise hide
                // the overlay and report failure during this one.
                mPurchaseWait.Stop();
                mPurchaseWait = StartTask(WaitForPurchaseAnswer());
            } else {
                // The purchase did not start, so no answer will come; the overlay ends now and not
                // after the full wait.
                EndLoading(true);
            }
            break;
    }
    if (UIInfiniteTableView* view = List()) {
        view->RefreshAllCells();
    }
}

engine::Task MenuPanel_Shop::WaitForPurchaseAnswer() {
    // Real time goes on when game time is slowed or stopped. A wait begun at second 100 ends at
    // second 190.
    const double until = engine::Time::RealTimeSeconds() + kPurchaseAnswerSeconds;
    while (engine::Time::RealTimeSeconds() < until) {
        // Looked up again in every frame because the object may disappear while the task sleeps. A
        // missing overlay ends the wait as a hidden one does.
        const engine::GameObject* dark = DarkPanel();
        if (dark == nullptr || !dark->ActiveSelf()) {
            co_return;  // the world's purchase handler answered
        }
        co_await engine::NextFrame{};
    }
    // The overlay is still up at the deadline, so nobody has answered.
    EndLoading(true);
}

void MenuPanel_Shop::EndLoading(bool failed) {
    if (engine::GameObject* dark = DarkPanel()) {
        dark->SetActive(false);
    }
    if (failed) {
        ShowNotice(UiText("str.title.buy.gem.fail"), UiText("str.msg.buy.gem.fail"));
    }
}

// ---- MenuCell_ShopItem -------------------------------------------------------------------------

void MenuCell_ShopItem::Describe(engine::TypeBuilder<MenuCell_ShopItem>& type) {
    type.Method("OnTouch", &MenuCell_ShopItem::OnTouch);
}

void MenuCell_ShopItem::OnCreate() {
    // The parts are looked up once and kept as handles. A layout may lack some of them, which is
    // why each use tests the handle first.
    engine::GameObject& self = Owner();
    auto label = [&](std::string_view path) -> engine::Label* {
        return self.FindChildComponent<engine::Label>(path);
    };
    auto sprite = [&](std::string_view path) -> engine::Sprite* {
        return self.FindChildComponent<engine::Sprite>(path);
    };
    mIcon = sprite("Icon");
    mBgImage = sprite("Bg");
    mTitleLabel = label("Title");
    mDescLabel = label("Desc");
    mBtnTxt = label("Btn/Txt");
    mPriceTxt = label("Btn/Price");
    if (engine::GameObject* btn = self.FindChild("Btn")) {
        mBtn = btn->GetComponent<engine::Button>();
    }
    mAdIcon = self.FindChild("Icon/AdIcon");
    ComponentExtensions::SetBtnHandler(*this, "Btn", "OnTouch");
}

void MenuCell_ShopItem::OnStart() {
    // SetData may have run before the start; a video row keeps the mark it was given there.
    if (!mHasItem || mShopItem.type != ItemType::Video_Ad) {
        SetAdIconVisible(false);
    }
}

void MenuCell_ShopItem::SetAdIconVisible(bool visible) {
    if (engine::GameObject* mark = mAdIcon.Get()) {
        mark->SetActive(visible);
    }
}

void MenuCell_ShopItem::SetButtonEnabled(bool enabled) {
    if (engine::Button* button = mBtn.Get()) {
        button->SetInteractable(enabled);
    }
}

void MenuCell_ShopItem::SetData(const MsgShopItem& shopItem, MenuCell_Shop_OnTouch dele) {
    // The cell keeps its own copy, which OnUpdate and OnTouch read later without going back to the
    // game data. It is stored before the rest because ShowCashPrice reads it.
    mShopItem = shopItem;
    mHasItem = true;
    mDeleOnTouch = std::move(dele);
    if (engine::Label* title = mTitleLabel.Get()) {
        title->SetText(TextOf(shopItem.title));
    }
    const auto& all = GameDataManager::instance().shopItems();
    // The stripe colour follows the item's place in the shop list, not the cell's place on screen,
    // so it stays with the item when cells are recycled. Places 0 and 2 get the first colour, 1
    // and 3 the second.
    std::size_t position = 0;
    while (position < all.size() && all[position].uid != shopItem.uid) {
        ++position;
    }
    if (engine::Sprite* bg = mBgImage.Get()) {
        bg->SetColor(position % 2 == 0 ? engine::Color{170, 201, 207, 255}
                                       : engine::Color{244, 218, 174, 255});
    }
    if (engine::Sprite* icon = mIcon.Get()) {
        icon->SetSpriteName(shopItem.icon.Str());
    }
    engine::Label* price = mPriceTxt.Get();
    engine::Label* caption = mBtnTxt.Get();
    // Both branches set the price's visibility, the caption's place and the video mark, because a
    // recycled cell still carries the settings of the row it showed before.
    if (IsCash(shopItem)) {
        if (price != nullptr) {
            price->Owner().SetActive(true);
        }
        ShowCashPrice();
        if (caption != nullptr) {
            caption->Owner().SetLocalPosition({0.0f, 13.8f, 0.0f});
        }
        if (engine::Label* desc = mDescLabel.Get()) {
            desc->SetText(
                Utils::FormatText(TextOf(shopItem.desc), {std::to_string(shopItem.amount)}));
        }
        SetAdIconVisible(false);
    } else {
        if (price != nullptr) {
            price->Owner().SetActive(false);
        }
        if (caption != nullptr) {
            caption->Owner().SetLocalPosition({0.0f, 0.0f, 0.0f});
        }
        if (engine::Label* desc = mDescLabel.Get()) {
            // GetDescString also switches the video mark, so this branch need not do it.
            desc->SetText(GetDescString(shopItem));
        }
    }
    if (caption != nullptr) {
        caption->SetText(TextOf(shopItem.button_text));
    }
    // Cash rows already got their button state from ShowCashPrice, and video rows get theirs from
    // OnUpdate.
    if (shopItem.type != ItemType::Video_Ad && shopItem.type != ItemType::Cpi_Ad &&
        !IsCash(shopItem)) {
        SetButtonEnabled(false);  // only gem packs can be bought
    }
}

void MenuCell_ShopItem::ShowCashPrice() {
    const PurchasePort& store = OnlinePorts::Purchases();
    const std::string text = store.GetPriceText(mShopItem.product_id_playstore.Str());
    // A store that cannot start in this run never answers: its packs are shown unavailable (no
    // price, no purchase) instead of loading for ever.
    const bool unavailable = text.empty() && store.IsUnavailable();
    if (engine::Label* price = mPriceTxt.Get()) {
        // A known price wins; without one the label is blank for an unavailable store and
        // "Loading" otherwise.
        price->SetText(!text.empty() ? text : unavailable ? std::string() : "Loading");
    }
    // A missing price alone does not lock the button: a purchasable pack can be tapped while the
    // label still says "Loading".
    SetButtonEnabled(IsPurchasable(mShopItem) && !unavailable);
}

std::string MenuCell_ShopItem::GetDescString(const MsgShopItem& item) {
    if (item.type == ItemType::Video_Ad) {
        SetAdIconVisible(true);
        return VideoDescription(TextOf(item.desc), item.amount, engine::CurrentSystemLanguage());
    }
    SetAdIconVisible(false);
    return TextOf(mShopItem.desc);
}

void MenuCell_ShopItem::OnUpdate() {
    if (mHasItem && IsCash(mShopItem)) {
        ShowCashPrice();  // the store's prices, or its failure to start, arrive later
        return;
    }
    if (!mHasItem || mShopItem.type != ItemType::Video_Ad) {
        return;
    }
    engine::Label* desc = mDescLabel.Get();
    const auto& users = UserDataManager::instance();
    // The order decides the text: a running interval shows the seconds left even if a video is
    // ready, then comes a ready video, then the notice that none is left. Each case sets text and
    // button together, so the row changes by itself when the interval ends.
    if (users.IsWaitingForVideoAdInterval()) {
        if (desc != nullptr) {
            desc->SetText(
                Utils::FormatText(UiText("str.desc.video.cooltime"),
                                  {std::to_string(users.GetRemainingSecondToVideoAdReady())}));
        }
        SetButtonEnabled(false);
    } else if (OnlinePorts::Adverts().IsVideoAdReady()) {
        if (desc != nullptr) {
            desc->SetText(GetDescString(mShopItem));
        }
        SetButtonEnabled(true);
    } else {
        if (desc != nullptr) {
            desc->SetText(UiText("str.desc.vide.no.more"));
        }
        SetButtonEnabled(false);
    }
}

void MenuCell_ShopItem::OnTouch() {
    if (mDeleOnTouch && mHasItem) {
        // The touch ends in RefreshAllCells, which calls SetData on this cell and replaces
        // mDeleOnTouch. Calling a copy keeps the running function alive through that.
        MenuCell_Shop_OnTouch callback = mDeleOnTouch;
        callback(mShopItem);
    }
}

void RegisterShopComponents() {
    // The panel's list is a table view, so its types are registered along with the shop's.
    RegisterTableViewComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<MenuPanel_Shop>();
    registry.Register<MenuCell_ShopItem>();
}

}  // namespace pallamore
