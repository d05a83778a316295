#include "interface/hud/game_ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/player/user_data_manager.hpp"
#include "core/rules/game_ui_port.hpp"
#include "data/records/quest_records.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "platform/kobal_game_property.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::UiTesting;

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

// The HUD layout (resources/UI/UIRoot.json) with a player record and recording service hooks.
class Hud : public testing::Test {
  public:
    void SetUp() override {
        RegisterHudComponents();
        std::vector<fs::path> roots{SourceDir() / "resources"};
        if (const char* assets = std::getenv("PALLAMORE_ASSETS_DIR")) {
            roots.emplace_back(assets);
        }
        engine::Resources::Default().SetSearchRoots(roots);
        engine::Resources::Default().ClearCache();
        engine::Time::SetTimeScale(1.0f);
        DialogServices::Current() = {};
        auto& users = UserDataManager::instance();
        users.Services().dataFolder = fs::temp_directory_path() / "pallamore_hud_test";
        users.Services().deviceId = [] { return std::string("hud-test-device"); };
        MsgUser user;
        user.tutorial_finished = true;
        users.AdoptUser(user);

        auto& services = HudServices::Current();
        services = {};
        services.playFx = [this](int fx, float) { sounds.push_back(fx); };
        services.addLocalPush = [this](const std::string& key, const std::string& date,
                                       const std::string&) { pushes.push_back(key + "@" + date); };
        services.removeLocalPush = [this](const std::string& key) { removed.push_back(key); };
        services.isLocateMode = [this] { return locateMode; };
        services.cancelChefLocateMode = [this] { ++locateCancels; };
        services.isShowingRewardVideo = [this] { return rewardVideo; };
        services.isChatWindowActive = [this] { return chatOpen; };
        services.closeChatWindow = [this] {
            chatOpen = false;
            ++chatCloses;
        };
        services.totalGoldInStores = [this] { return tills; };
        services.collectAll = [this] {
            ++collects;
            tills = 0;
        };
        services.setAllStoresFull = [this] { ++fills; };

        root = engine::Resources::Default().Instantiate("UI/UIRoot", nullptr);
        ASSERT_NE(root, nullptr);
        root->SetName("UI Root");
        ui = root->GetComponent<GameUI>();
        ASSERT_NE(ui, nullptr);
        Frames();
    }
    void TearDown() override {
        UserDataManager::instance().WaitForPendingSaves();
        HudServices::Current() = {};
    }
    void Frames(int n = 1) { UiTesting::RunFrames(world, n); }
    GameObject* Find(std::string_view path) const { return root->FindChild(path); }
    std::string Text(std::string_view path) const {
        return Find(path)->GetComponent<engine::Label>()->Text();
    }
    std::size_t DialogCount() const { return Find("RootDialog")->ChildCount(); }
    bool QuitDialogOpen() const {
        for (const GameObject* child : Find("RootDialog")->Children()) {
            if (child->GetComponent<DialogThreeButton>() != nullptr) {
                return true;
            }
        }
        return false;
    }
    UserEncData& Wallet() { return *UserDataManager::instance().userEnc(); }

    engine::World world;
    GameObject* root = nullptr;
    GameUI* ui = nullptr;
    std::vector<int> sounds;
    std::vector<std::string> pushes, removed;
    bool locateMode = false, rewardVideo = false, chatOpen = false;
    int locateCancels = 0, chatCloses = 0, collects = 0, fills = 0;
    std::uint64_t tills = 0;
};

TEST_F(Hud, GoldGainIsAnimatedOverFrames) {
    ui->GainMoney(100);
    EXPECT_EQ(Wallet().Gold, 4u) << "the first step runs at once";
    Frames(23);
    EXPECT_EQ(Wallet().Gold, 96u);
    Frames(5);
    EXPECT_EQ(Wallet().Gold, 100u);
    EXPECT_EQ(Text("BottomMenu/RootMoney/Txt"), "100");
}

TEST_F(Hud, GoldGainCarriesIntoTheUpperWord) {
    Wallet().Gold = 10'000'000'000'000'000ull - 2;
    ui->GainMoney(7);
    Frames(8);
    EXPECT_EQ(Wallet().GoldUpper, 1u);
    EXPECT_EQ(Wallet().Gold, 5u);
}

TEST_F(Hud, BackKeyLadder) {
    struct Case {
        const char* name;
        std::function<void(Hud&)> arrange;
        bool quitDialog;
        std::function<void(Hud&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing open: save, then the quit dialog", [](Hud&) {}, true, nullptr},
        {"a menu shows: the panel handles it",
         [](Hud& t) { t.Find("MenuPanel_Food")->SetActive(true); }, false, nullptr},
        {"skill mode: it ends", [](Hud& t) { t.ui->mIsSkillMode = true; }, false,
         [](Hud& t) { EXPECT_FALSE(t.ui->mIsSkillMode); }},
        {"skill mode with a menu: nothing",
         [](Hud& t) {
             t.ui->mIsSkillMode = true;
             t.Find("MenuPanel_Shop")->SetActive(true);
         },
         false, [](Hud& t) { EXPECT_TRUE(t.ui->mIsSkillMode); }},
        {"chef placement: cancelled", [](Hud& t) { t.locateMode = true; }, false,
         [](Hud& t) { EXPECT_EQ(t.locateCancels, 1); }},
        {"reward video: nothing", [](Hud& t) { t.rewardVideo = true; }, false, nullptr},
        {"chat window: closed", [](Hud& t) { t.chatOpen = true; }, false,
         [](Hud& t) { EXPECT_EQ(t.chatCloses, 1); }},
        {"buy-region offer alone: the quit dialog above it",
         [](Hud& t) {
             auto& offer = t.world.CreateObject("Dialog_BuyRegion(Clone)", t.Find("RootDialog"));
             (void)offer;
         },
         true, nullptr},
        {"another dialog: it answers, no quit dialog",
         [](Hud& t) {
             engine::Resources::Default().Instantiate("UI/Dialog_Single", t.Find("RootDialog"));
             t.Frames();
         },
         false, [](Hud& t) { EXPECT_EQ(t.DialogCount(), 0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        UiTesting::Back(world);
        Frames();
        EXPECT_EQ(QuitDialogOpen(), c.quitDialog);
        if (c.check) {
            c.check(*this);
        }
        // Back to a clean HUD.
        for (GameObject* child : Find("RootDialog")->Children()) {
            child->Destroy();
        }
        ui->HideAllMenu();
        ui->mIsSkillMode = false;
        locateMode = rewardVideo = chatOpen = false;
        Frames();
        engine::Time::SetTimeScale(1.0f);
    }
}

TEST_F(Hud, QuitDialogPausesAndItsBackKeyOnlyCancels) {
    UiTesting::Back(world);
    Frames();
    ASSERT_TRUE(QuitDialogOpen());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // The dialog is the topmost: the next back key cancels it, and the HUD does not open another.
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(Hud, SettingsMenuHidesThreeSecondsAfterLastUse) {
    GameObject* menu = Find("TopBar/RootSetting/SettingMenu");
    EXPECT_FALSE(menu->ActiveSelf());
    ui->OnBtnSetting();
    EXPECT_TRUE(menu->ActiveSelf());
    Frames(60);  // 2 s
    ui->OnBtnEnableSound();
    EXPECT_TRUE(UserDataManager::instance().user()->is_muted);
    EXPECT_EQ(Find("TopBar/RootSetting/SettingMenu/BtnSound")
                  ->GetComponent<engine::Sprite>()
                  ->SpriteName(),
              "icn_soundOff");
    Frames(75);  // 4.5 s: 2.5 s after the toggle
    EXPECT_TRUE(menu->ActiveSelf());
    Frames(20);
    EXPECT_FALSE(menu->ActiveSelf());
    // A toggle while a dialog shows changes nothing.
    engine::Resources::Default().Instantiate("UI/Dialog", Find("RootDialog"));
    ui->OnBtnEnablePush();
    EXPECT_FALSE(UserDataManager::instance().user()->refused_localpush);
}

TEST_F(Hud, AwayRuleAndGoldFullNotification) {
    const auto start = *engine::LocalDateTime::FromFields(2026, 12, 24, 10, 0, 0);
    for (const auto& [away, fillsExpected] : {std::pair{179, 0}, std::pair{180, 1}}) {
        SCOPED_TRACE(away);
        auto clock = engine::ManualClock::StartingAt(start);
        engine::ScopedClock scoped(clock);
        fills = 0;
        pushes.clear();
        world.SetPaused(true);
        EXPECT_EQ(pushes, std::vector<std::string>{"localpush_full@20261224100305"});
        clock->AdvanceMillis(std::int64_t{away} * 1000);
        world.SetPaused(false);
        EXPECT_EQ(fills, fillsExpected);
        EXPECT_TRUE(UserDataManager::instance().user()->enter_background_time.empty());
        EXPECT_EQ(removed.back(), "localpush_full");
    }
    // Refused notifications: the time is still recorded, no notification.
    UserDataManager::instance().user()->refused_localpush = true;
    pushes.clear();
    world.SetPaused(true);
    EXPECT_TRUE(pushes.empty());
    EXPECT_FALSE(UserDataManager::instance().user()->enter_background_time.empty());
    world.SetPaused(false);
}

TEST_F(Hud, CollectButton) {
    // Empty tills: nothing at all.
    UiTesting::Tap(world, "UI Root/BottomMenu/RootMoney/BtnCollect");
    EXPECT_EQ(collects, 0);
    EXPECT_TRUE(sounds.empty());
    tills = 500;
    int showers = 0;
    ui->onCoinShower = [&] { ++showers; };
    UiTesting::Tap(world, "UI Root/BottomMenu/RootMoney/BtnCollect");
    EXPECT_EQ(collects, 1);
    EXPECT_EQ(showers, 1);
    EXPECT_EQ(sounds, (std::vector<int>{GameUI::kFxCollectBtn, GameUI::kFxCollectCoin}));
    auto* button = Find("BottomMenu/RootMoney/BtnCollect")->GetComponent<engine::Button>();
    EXPECT_FALSE(button->Enabled());
    Frames(32);
    EXPECT_TRUE(button->Enabled());
}

TEST_F(Hud, DepthRuleAndLoadingPanel) {
    // The dialog root's panel has depth 40: the first dialog takes 41.
    EXPECT_EQ(ui->GetMaxDialogDepth(), 0);
    GameObject* dialog = engine::Resources::Default().Instantiate("UI/Dialog", Find("RootDialog"));
    Frames();
    EXPECT_EQ(dialog->GetComponent<engine::Panel>()->Depth(), 41);
    EXPECT_TRUE(ui->IsDialogShowing());
    ui->SetLoadingVisible(true, nullptr);
    EXPECT_TRUE(Find("DarkPanel")->ActiveSelf());
    EXPECT_EQ(Text("DarkPanel/Bg/Txt"), "Loading...");
}

TEST_F(Hud, GameRulesReachTheHud) {
    ASSERT_EQ(FindGameUI(), ui);
    EXPECT_FALSE(UserDataManager::instance().Services().isTutorialShowing());
    int dismissed = 0;
    MsgQuest quest;
    FindGameUI()->ShowQuestCompleteDialog(quest, [&] { ++dismissed; });
    Frames();
    ASSERT_EQ(DialogCount(), 1u);
    UiTesting::Back(world);
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(dismissed, 1);
    ui->SetShowQuestBadge(true);
    EXPECT_TRUE(Find("BottomMenu/RootMenuBtn/BtnMenuQuest/Badge")->ActiveSelf());
    ui->mIsSkillMode = true;
    ui->SetShowQuestBadge(true);
    EXPECT_FALSE(Find("BottomMenu/RootMenuBtn/BtnMenuQuest/Badge")->ActiveSelf());
}

TEST_F(Hud, SocialNetworkDataIsResetOnce) {
    MsgUser user;
    user.tutorial_finished = true;
    MsgUserChef chef;
    chef.is_facebook_friend = true;
    chef.facebook_uid = "fb_1";
    user.chefs.push_back(chef);
    user.applied_chefs.push_back(chef);
    user.facebook_friends.emplace_back();
    user.recieved_facebook_reward = true;
    UserDataManager::instance().AdoptUser(user);
    GameObject* second = engine::Resources::Default().Instantiate("UI/UIRoot", nullptr);
    Frames();
    const MsgUser& after = *UserDataManager::instance().user();
    EXPECT_TRUE(after.cleared_facebook_data);
    EXPECT_FALSE(after.recieved_facebook_reward);
    EXPECT_TRUE(after.facebook_friends.empty());
    for (const auto* chefs : {&after.chefs, &after.applied_chefs}) {
        EXPECT_FALSE(chefs->front().is_facebook_friend);
        EXPECT_EQ(chefs->front().facebook_uid.Str(), "");
    }
    second->Destroy();
    Frames();
}

TEST_F(Hud, RendersHeadless) {
    ui->UpdateRevenuePerSecond(1234);
    EXPECT_EQ(Text("TopBar/RootRevenuePerSecond/Txt"), "1,234");
    const fs::path out = fs::temp_directory_path() / "pallamore_hud.png";
    std::string error;
    EXPECT_TRUE(UiTesting::RenderToPng(world, out, &error)) << error;
}

}  // namespace
}  // namespace pallamore
