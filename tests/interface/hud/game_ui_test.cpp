/*
 * Loads the HUD layout over a small world with one restaurant and drives it by taps, back keys,
 * pauses and direct calls, then reads labels, wallet, player record and dialog root. SetUp keeps
 * an order: game data, player, ports, world controller, HUD and last the store object, since later
 * steps use what earlier ones put in place. Port doubles record sounds, notifications and quits or
 * give the answers a test sets. HudOnline installs its advert and social ports before that setup,
 * because the HUD asks for a banner and a video as it starts.
 */
#include "interface/hud/game_ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/effects.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/store.hpp"
#include "core/world/world_components.hpp"
#include "data/records/quest_records.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/components/interface_components.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/hud/hud_port.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/core/player/test_world.hpp"
#include "tests/core/world/world_test_support.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::UiTesting;
namespace uid = testing::uid;

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

// The HUD's port with settable answers; an unset one keeps the default.
class FakeHudPort final : public HudPort {
  public:
    std::function<void(int fx, float delaySeconds)> playFx;
    // The next three are not used by this port's overrides; FakeAdverts and FakeChat read them, so
    // one object holds the settings of all three ports.
    std::function<bool()> isShowingRewardVideo;
    std::function<bool()> isChatWindowActive;
    std::function<void()> closeChatWindow;
    std::function<void(const std::string& key, const std::string& date, const std::string& msg)>
        addLocalPush;
    std::function<void(const std::string& key)> removeLocalPush;
    std::function<void()> quitApplication;

    // An unset function falls through to the base class, since calling an empty std::function
    // would throw.
    void PlayFx(int fx, float delaySeconds) override {
        if (playFx) {
            playFx(fx, delaySeconds);
        } else {
            HudPort::PlayFx(fx, delaySeconds);
        }
    }
    void AddLocalPush(const std::string& key, const std::string& date,
                      const std::string& msg) override {
        if (addLocalPush) {
            addLocalPush(key, date, msg);
        } else {
            HudPort::AddLocalPush(key, date, msg);
        }
    }
    void RemoveLocalPush(const std::string& key) override {
        if (removeLocalPush) {
            removeLocalPush(key);
        } else {
            HudPort::RemoveLocalPush(key);
        }
    }
    void QuitApplication() override {
        if (quitApplication) {
            quitApplication();
        } else {
            HudPort::QuitApplication();
        }
    }
};

// The reward video and the chat window, answered from the HUD port double's settings.
class FakeAdverts final : public AdvertPort {
  public:
    // Keeps a reference, so the HUD double must live as long as this port stays installed.
    explicit FakeAdverts(const FakeHudPort& hud) : mHud(hud) {}
    bool IsShowingRewardVideo() const override {
        return mHud.isShowingRewardVideo && mHud.isShowingRewardVideo();
    }

  private:
    const FakeHudPort& mHud;
};
class FakeChat final : public ChatPort {
  public:
    explicit FakeChat(const FakeHudPort& hud) : mHud(hud) {}
    bool IsWindowActive() const override {
        return mHud.isChatWindowActive && mHud.isChatWindowActive();
    }
    void CloseWindow() override {
        if (mHud.closeChatWindow) {
            mHud.closeChatWindow();
        }
    }

  private:
    const FakeHudPort& mHud;
};

class SignedInCloud final : public CloudPort {
  public:
    bool CloudLoggedIn() const override { return true; }
};

constexpr const char* kCollect = "UI Root/BottomMenu/RootMoney/BtnCollect";

// The HUD layout (resources/UI/UIRoot.json) over a small world: the fixture's game data, a
// player with one restaurant on floor 1 of the first region and a world controller whose store
// object holds `tills` gold.
class Hud : public ::testing::Test {
  public:
    void SetUp() override {
        // Layout components must be registered before the HUD is instantiated further down.
        RegisterInterfaceComponents();
        std::vector<fs::path> roots{SourceDir() / "resources"};
        if (const char* assets = std::getenv("PALLAMORE_ASSETS_DIR")) {
            roots.emplace_back(assets);
        }
        engine::Resources::Default().SetSearchRoots(roots);
        engine::Resources::Default().ClearCache();
        engine::Time::SetTimeScale(1.0f);
        engine::Services().Reset<DialogPort>();
        // These settings outlive a test: one test switches the coin effects off and another turns
        // the chat on, so both are put back to their defaults here.
        KobalGameProperty::Instance().Delete("show_coin_fx");
        KobalGameProperty::Instance().Delete("chat_activate");
        // The start's cloud check passes quietly: the social warning was ticked away and the
        // cloud is signed in without a richer copy.
        KobalGameProperty::Instance().SetBool("HAS_CHECKED_SOCIALWARN", true, true);
        KobalGameProperty::Instance().SetBool("did_show_scroll_tutorial", true, true);
        OnlinePorts::InstallCloud(std::make_shared<SignedInCloud>());

        // The fixture's data with tills of 1000 gold and a cuisine-bonus step per chef level.
        MsgGameData doc = testing::MakeGameData();
        for (MsgStore& record : doc.stores) {
            for (MsgStoreUpgrade& level : record.upgrade_list) {
                // With one till this is also the total the away rule can reach.
                level.gold_capacity = 1000;
            }
        }
        for (MsgChefGrade& grade : doc.chefGrades) {
            grade.type_bonus_inc = 0.01f;
        }
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));

        auto& users = UserDataManager::instance();
        // Saves go to a temporary folder; it is set before the user is adopted so that no write
        // lands elsewhere.
        users.Settings().dataFolder = folder.Path();
        engine::Services().Install<PlayerPlatformPort>(
            std::make_shared<pallamore::testing::FakePlatformPort>("hud-test-device"));
        MsgUser user;
        // With both flags set, no tutorial starts and the one-time social data reset leaves this
        // player alone.
        user.tutorial_finished = true;
        user.cleared_facebook_data = true;
        MsgUserStore owned;
        owned.uid = uid::kStoreKorean1;
        owned.lev = 1;
        owned.floor = 1;
        owned.region = uid::kRegion1;
        user.stores.push_back(owned);
        // stored_gold runs parallel to stores: entry 0 is the till of stores[0], as FillTill
        // relies on.
        user.stored_gold.push_back(0);
        MsgUserRegion region;
        region.uid = uid::kRegion1;
        user.regions.push_back(region);
        users.AdoptUser(user);

        auto& services = *hudPort;
        // The port must be in its slot before the HUD starts, or its first calls would go to the
        // default one.
        engine::Services().Install<HudPort>(hudPort);
        if (engine::Services().Find<AdvertPort>() == nullptr) {  // unless a test installed its own
            OnlinePorts::InstallAdverts(std::make_shared<FakeAdverts>(*hudPort));
        }
        OnlinePorts::InstallChat(std::make_shared<FakeChat>(*hudPort));
        services.playFx = [this](int fx, float) { sounds.push_back(fx); };
        services.addLocalPush = [this](const std::string& key, const std::string& date,
                                       const std::string&) { pushes.push_back(key + "@" + date); };
        services.removeLocalPush = [this](const std::string& key) { removed.push_back(key); };
        services.isShowingRewardVideo = [this] { return rewardVideo; };
        services.isChatWindowActive = [this] { return chatOpen; };
        // Closing clears the flag too, so the window reads as closed on the next question.
        services.closeChatWindow = [this] {
            chatOpen = false;
            ++chatCloses;
        };

        // The world: its scroll content (where the regions and their stores live) and its
        // controller, then the HUD.
        auto& canvas = world.CreateObject("Canvas", nullptr);
        // The store lookup further down walks this same path of names from "Canvas" to
        // "RootRegion".
        auto& panel = world.CreateObject("Panel", &canvas);
        auto& scroll = world.CreateObject("ScrollRect", &panel);
        auto& content = world.CreateObject("RectTransform", &scroll);
        world.CreateObject("RootRegion", &content);
        auto& main = world.CreateObject("MainSceneObject", nullptr);
        scene = &main.AddComponent<GameScene>();

        root = engine::Resources::Default().Instantiate("UI/UIRoot", nullptr);
        ASSERT_NE(root, nullptr);
        root->SetName("UI Root");
        ui = root->GetComponent<GameUI>();
        ASSERT_NE(ui, nullptr);
        // Two frames let the world build its regions, which the next checks expect under
        // "RootRegion".
        Frames(2);
        // One restaurant object bound to the player's store.
        GameObject* storeRoot = world.FindPath("Canvas/Panel/ScrollRect/RectTransform/RootRegion");
        ASSERT_NE(storeRoot, nullptr);
        ASSERT_GT(storeRoot->ChildCount(), 0u);
        GameObject* regionStores = storeRoot->Child(0)->FindChild("RootStore");
        ASSERT_NE(regionStores, nullptr);
        // The stores the world made itself are removed, so that totals over all stores come from
        // the one the test controls.
        for (GameObject* child : regionStores->Children()) {
            child->Destroy();
        }
        store = &world.CreateObject("Store", regionStores).AddComponent<Store>();
        // One frame takes the old stores away and starts the new one.
        Frames();
    }
    void TearDown() override {
        // Saves write into the temporary folder, so they have to end before the settings are reset
        // and the folder goes.
        UserDataManager::instance().WaitForPendingSaves();
        UserDataManager::instance().Settings() = {};
        engine::Services().Reset<HudPort>();
        pallamore::testing::ResetPlayerPorts();
        OnlinePorts::ResetToDefaults();
    }
    // Puts `gold` into the store's till.
    void FillTill(std::uint64_t gold) {
        MsgUser& user = *UserDataManager::instance().user();
        user.stored_gold[0] = gold;
        store->SetStoreInfo(user.stores[0]);
    }
    void Frames(int n = 1) { UiTesting::RunFrames(world, n); }
    // Paths are relative to the HUD root here, while UiTesting::Tap takes them from the world with
    // "UI Root" in front.
    GameObject* Find(std::string_view path) const { return root->FindChild(path); }
    std::string Text(std::string_view path) const {
        return Find(path)->GetComponent<engine::Label>()->Text();
    }
    std::size_t DialogCount() const { return Find("RootDialog")->ChildCount(); }
    // The quit dialog is known by its three-button component, not by its name.
    bool QuitDialogOpen() const {
        for (const GameObject* child : Find("RootDialog")->Children()) {
            if (child->GetComponent<DialogThreeButton>() != nullptr) {
                return true;
            }
        }
        return false;
    }
    // The running balance; it is copied into user()->gold on a save, so the two can differ in
    // between.
    UserEncData& Wallet() { return *UserDataManager::instance().userEnc(); }

    // Members are destroyed in reverse order, so the world goes before the folder and the data it
    // was built from.
    testing::ScopedTestWorld data;
    testing::TempFolder folder;
    engine::World world;
    GameObject* root = nullptr;
    GameUI* ui = nullptr;
    GameScene* scene = nullptr;
    Store* store = nullptr;
    std::shared_ptr<FakeHudPort> hudPort = std::make_shared<FakeHudPort>();
    std::vector<int> sounds;
    std::vector<std::string> pushes, removed;
    bool rewardVideo = false, chatOpen = false;
    int chatCloses = 0;
};

TEST_F(Hud, SaveNoticesShowOneAtATimeWhenNoOtherDialogIsOpen) {
    auto& users = UserDataManager::instance();
    const PlayerSettings before = users.Settings();
    // Without pauses between tries a failing save ends at once and FinishSaves does not have to
    // wait.
    users.Settings().saveRetryPauses.clear();
    // Two streaks of failed saves, a good save between them: two notices.
    for (bool fails : {true, false, true}) {
        // Returning false stops the replacement of the save file; the lambda copies fails, since
        // the hook is kept after this line.
        users.Settings().replaceHook = [fails](SaveReplaceStage) { return !fails; };
        users.SaveUser();
        // Each save is finished before the next pass swaps the hook, so it meets the answer meant
        // for it.
        users.FinishSaves();
    }
    // The settings are restored before frames run, so that saves started later by the HUD succeed.
    users.Settings() = before;
    auto notice = [&]() -> std::string {
        const GameObject* dialog = Find("RootDialog/Dialog_Single");
        return dialog == nullptr ? ""
                                 : dialog->FindChild("Msg")->GetComponent<engine::Label>()->Text();
    };
    const std::string saves = users.UserDataFullPath().parent_path().string();
    const std::string expected =
        "Not saved: save replacement stopped after writing the new file (folder " + saves + ")";

    // Not over another dialog: the notice waits until the quit dialog is gone.
    ui->ShowQuitDialog();
    Frames(2);
    EXPECT_EQ(notice(), "");
    Find("RootDialog")->Child(0)->Destroy();
    Frames(2);
    EXPECT_EQ(DialogCount(), 1u);
    EXPECT_EQ(notice(), expected);
    UiTesting::Tap(world, "UI Root/RootDialog/Dialog_Single/BtnOK");
    Frames(2);
    EXPECT_EQ(DialogCount(), 1u) << "the second, once the first is closed";
    EXPECT_EQ(notice(), expected);
    UiTesting::Tap(world, "UI Root/RootDialog/Dialog_Single/BtnOK");
    Frames(2);
    EXPECT_EQ(DialogCount(), 0u);
}

// The amounts show the step: 100 in 25 frames is 4 a frame; 101 keeps the 4 and needs a 26th frame
// for the last 1. Small gains such as 49 and 7 go up by 1 a frame.
TEST_F(Hud, GoldGainTakesOneStepPerFrame) {
    struct Case {
        std::uint64_t amount;
        int frames;
    };
    for (const Case c : {Case{100, 25}, Case{101, 26}, Case{7, 7}, Case{49, 49}, Case{0, 0}}) {
        SCOPED_TRACE(c.amount);
        Wallet().Gold = 0;
        ui->GainMoney(c.amount);
        // The first step runs at once; each further step waits for the end of a frame.
        int frames = Wallet().Gold > 0 ? 1 : 0;
        while (Wallet().Gold < c.amount && frames < 200) {
            Frames();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        Frames(3);
        EXPECT_EQ(Wallet().Gold, c.amount) << "the last step adds exactly the rest";
        if (c.amount > 0) {
            EXPECT_EQ(Text("BottomMenu/RootMoney/Txt"), std::to_string(c.amount));
        }
    }
}

TEST_F(Hud, GoldGainCarriesAndRechecksBadgesAtTheEnd) {
    // GoldUpper counts whole 10^16 and Gold holds the rest. From 10^16 - 2 a gain of 7 moves by 1:
    // after the call and 5 frames 6 steps are done and the carry has happened; the seventh leaves
    // 10^16 + 5, so Gold is 5.
    Wallet().Gold = 10'000'000'000'000'000ull - 2;
    // A waiting applicant is what lights the chef badge; it is added before the gain so that the
    // recheck at its end finds it.
    UserDataManager::instance().user()->applied_chefs.emplace_back();
    GameObject* chefBadge = Find("BottomMenu/RootMenuBtn/BtnMenuChef/Badge");
    chefBadge->SetActive(false);
    ui->GainMoney(7);
    Frames(5);
    EXPECT_EQ(Wallet().GoldUpper, 1u) << "the step that passes 10^16 carries";
    EXPECT_FALSE(chefBadge->ActiveSelf()) << "badges wait for the end of the gain";
    Frames(3);
    EXPECT_EQ(Wallet().Gold, 5u);
    EXPECT_TRUE(chefBadge->ActiveSelf());
}

TEST_F(Hud, CollectButton) {
    auto* button = Find("BottomMenu/RootMoney/BtnCollect")->GetComponent<engine::Button>();
    int showers = 0;
    ui->onCoinShower = [&] { ++showers; };
    // Empty tills: no sound, no coins, the button stays enabled.
    UiTesting::Tap(world, kCollect);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(showers, 0);
    EXPECT_TRUE(button->Enabled());

    FillTill(500);
    ASSERT_EQ(scene->GetTotalGoldInStores(), 500u);
    UiTesting::Tap(world, kCollect);
    // The tills are empty right after the tap, while the wallet gets the 500 over the next frames.
    EXPECT_EQ(scene->GetTotalGoldInStores(), 0u) << "every till is emptied";
    EXPECT_EQ(showers, 1);
    EXPECT_EQ(sounds, (std::vector<int>{GameUI::kFxCollectBtn, GameUI::kFxCollectCoin}));
    EXPECT_FALSE(button->Enabled());
    // 32 frames are about 1.07 s, enough for the lock to end and for the gold to arrive.
    Frames(32);
    EXPECT_TRUE(button->Enabled()) << "locked for one second";
    EXPECT_EQ(Wallet().Gold, 500u);

    // Coin effects switched off: the gold still comes, without the shower.
    KobalGameProperty::Instance().SetBool("show_coin_fx", false, true);
    FillTill(40);
    UiTesting::Tap(world, kCollect);
    // 40 gold comes in steps of 1, so it needs 40 frames; 45 leave some room.
    Frames(45);
    EXPECT_EQ(showers, 1);
    EXPECT_EQ(Wallet().Gold, 540u);
}

// Coin 0 comes alone and then 4 coins a frame: 1 + 15 * 4 = 61 after 16 frames, and the
// seventeenth adds the last 3.
TEST_F(Hud, CoinShowerPlacesSixtyFourCoinsOverSeventeenFrames) {
    // The provider belongs to a process-wide manager, so the previous one is kept and put back at
    // the end.
    auto previous =
        ResourceManager::instance().SetProvider(std::make_shared<testing::TemplateProvider>());
    GameObject& pool = world.CreateObject("Pool", nullptr);
    pool.AddComponent<ObjectPoolManager>();
    Frames();
    GameObject* coins = Find("RootCoin");
    const std::size_t before = coins->ChildCount();
    // StartTask runs the task up to its first wait before it returns, so the first coin is there
    // without a frame.
    ui->StartTask(ui->ShowCoinEffect());
    EXPECT_EQ(coins->ChildCount() - before, 1u) << "coin 0 alone in the first frame";
    Frames(15);
    EXPECT_EQ(coins->ChildCount() - before, 61u);
    Frames();
    EXPECT_EQ(coins->ChildCount() - before, 64u);
    ResourceManager::instance().SetProvider(previous);
}

TEST_F(Hud, CollectButtonBlinksUntilCollected) {
    auto* blink = Find("BottomMenu/RootMoney/BtnCollect")->GetComponent<BlinkColor>();
    ASSERT_NE(blink, nullptr);
    EXPECT_FALSE(blink->IsAnyCallPending());
    FindGameUI()->BlinkCollectBtn();
    Frames(20);
    EXPECT_TRUE(blink->IsAnyCallPending()) << "the blink keeps going";
    FillTill(10);
    UiTesting::Tap(world, kCollect);
    EXPECT_FALSE(blink->IsAnyCallPending()) << "collecting stops it";
}

TEST_F(Hud, GroundEdgeMapsThroughBothCameras) {
    // The UI camera shows 1280 units of height, the world camera 12.8 around (1, 2).
    auto& camera = world.CreateObject("Main Camera", nullptr);
    camera.AddComponent<engine::Camera>().SetOrthographicSize(6.4f);
    camera.SetPosition({1.0f, 2.0f, -10.0f});
    GameObject* marker = Find("BottomMenu/GroundEdge");
    marker->SetPosition({90.0f, -400.0f, 0.0f});
    // 1280 units against 12.8 make 100 UI units one world unit. The marker at (90, -400) is thus
    // 0.9 right of and 4 below the world camera's centre: 1 + 0.9 = 1.9 and 2 - 4 = -2.
    const engine::Vec3 edge = FindGameUI()->GetGroundEdge();
    EXPECT_NEAR(edge.x, 1.9f, 1e-4f);
    EXPECT_NEAR(edge.y, -2.0f, 1e-4f);
    EXPECT_EQ(edge.z, 0.0f);
}

// Each row sets up one state, presses back once and then checks whether the quit dialog opened.
// That dialog comes up only in the row where nothing else takes the key.
TEST_F(Hud, BackKeyLadder) {
    MsgUserChef chef;
    chef.uid = uid::kChef1;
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
             // With both states on, the open menu comes first and skill mode has to survive the
             // key.
             t.ui->mIsSkillMode = true;
             t.Find("MenuPanel_Shop")->SetActive(true);
         },
         false, [](Hud& t) { EXPECT_TRUE(t.ui->mIsSkillMode); }},
        {"chef placement: cancelled, and the cancel button goes",
         [&chef](Hud& t) {
             t.scene->SetChefLocateMode(chef);
             EXPECT_TRUE(t.Find("BottomMenu/BtnCancelLocate")->ActiveSelf());
         },
         false,
         [](Hud& t) {
             EXPECT_FALSE(t.scene->IsLocateMode);
             EXPECT_FALSE(t.Find("BottomMenu/BtnCancelLocate")->ActiveSelf());
         }},
        {"reward video: nothing", [](Hud& t) { t.rewardVideo = true; }, false, nullptr},
        {"chat window: closed", [](Hud& t) { t.chatOpen = true; }, false,
         [](Hud& t) { EXPECT_EQ(t.chatCloses, 1); }},
        {"buy-region offer alone: it closes, no quit dialog",
         [](Hud& t) {
             engine::Resources::Default().Instantiate("UI/Dialog_BuyRegion", t.Find("RootDialog"));
             t.Frames();
         },
         false, [](Hud& t) { EXPECT_EQ(t.DialogCount(), 0u); }},
        {"buy-region offer under another dialog: the other one answers",
         [](Hud& t) {
             engine::Resources::Default().Instantiate("UI/Dialog_BuyRegion", t.Find("RootDialog"));
             // This dialog takes the key and closes; the offer stays, which leaves one child.
             engine::Resources::Default().Instantiate("UI/Dialog_Single", t.Find("RootDialog"));
             t.Frames();
         },
         false, [](Hud& t) { EXPECT_EQ(t.DialogCount(), 1u); }},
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
        scene->CancelChefLocateMode();
        // chatCloses is not set back; the row that checks it for 1 is the one row that opens the
        // chat.
        rewardVideo = chatOpen = false;
        Frames();
        // The quit dialog pauses the game, so the scale is set to 1 for the next row whatever the
        // clean-up did.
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

    // "OK" quits once the save the back key started has been written.
    int quits = 0;
    hudPort->quitApplication = [&] { ++quits; };
    UiTesting::Back(world);
    Frames();
    ASSERT_TRUE(QuitDialogOpen());
    // Btn2 is the confirming button. The tap runs frames itself, so the dialog is gone when it
    // returns.
    UiTesting::Tap(world, "UI Root/RootDialog/Dialog_Select3/Btn2");
    EXPECT_EQ(DialogCount(), 0u);
    // Quitting waits for the save on disk, so the save is finished first and the next frames let
    // the HUD notice it.
    UserDataManager::instance().WaitForPendingSaves();
    Frames(2);
    EXPECT_EQ(quits, 1);
}

TEST_F(Hud, ChefLevelUpShowsItsDialogAndLevelsTheChefAtOnce) {
    MsgUserChef chef;
    chef.uid = uid::kChef1;
    chef.star = 1;
    chef.lev = 2;
    chef.sales_count = 40;
    chef.stat_price = 5;
    chef.stat_type_bonus = 0.25f;
    MsgUser& user = *UserDataManager::instance().user();
    user.chefs.push_back(chef);
    // This reference points into the chefs vector, so nothing may be added to it while the test
    // uses it.
    MsgUserChef& hired = user.chefs.back();
    Wallet().Gold = 77;
    // The level goes from 2 to 3 and the sales start again at 0. The 2 new stat points fall on
    // random stats, so the sum of the three, 5 + 2 = 7, is checked. The bonus grows by the
    // fixture's 0.01 to 0.26.
    FindGameUI()->ShowChefLevelupDialog(hired);
    // Applied and saved while the dialog is up.
    EXPECT_EQ(hired.lev, 3u);
    EXPECT_EQ(hired.sales_count, 0u);
    EXPECT_EQ(hired.stat_price + hired.stat_guest + hired.stat_speed, 5u + 2u)
        << "the grade's two stat points are rolled";
    EXPECT_FLOAT_EQ(hired.stat_type_bonus, 0.26f);
    EXPECT_EQ(user.gold, 77u) << "saved: the wallet went into the record";
    ASSERT_EQ(DialogCount(), 1u);
    Frames(2);
    UiTesting::Tap(world, "UI Root/RootDialog/Dialog_LevelUp_Success/BtnOK");
    Frames(2);
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_EQ(hired.lev, 3u) << "confirming only closes it";
}

TEST_F(Hud, DialogAndMenuQueries) {
    GameUiPort& port = *FindGameUI();
    EXPECT_FALSE(port.IsDialogShowing());
    EXPECT_FALSE(port.IsMenuShowing());
    for (const char* panel : {"MenuPanel_Food", "MenuPanel_Chef", "MenuPanel_Skill",
                              "MenuPanel_Store", "MenuPanel_Quest", "MenuPanel_Shop"}) {
        SCOPED_TRACE(panel);
        Find(panel)->SetActive(true);
        EXPECT_TRUE(port.IsMenuShowing());
        EXPECT_FALSE(port.IsDialogShowing());
        ui->HideAllMenu();
        EXPECT_FALSE(port.IsMenuShowing());
    }
    chatOpen = true;
    EXPECT_TRUE(port.IsDialogShowing()) << "the open chat window counts as a dialog";
    chatOpen = false;
    GameObject* dialog = engine::Resources::Default().Instantiate("UI/Dialog", Find("RootDialog"));
    EXPECT_TRUE(port.IsDialogShowing());
    dialog->Destroy();
    // The dialog leaves the root at the end of this frame, before the question is asked again.
    Frames();
    EXPECT_FALSE(port.IsDialogShowing());
    // Without an overlay the tutorial does not run and its step reads as the first.
    EXPECT_FALSE(port.IsTutorialShowing());
    EXPECT_EQ(port.GetTutorialStep(), TUTORIAL_STEP::FIRST_COMMENT);
}

TEST_F(Hud, MenuButtonsOpenOnePanelAtATime) {
    UiTesting::Tap(world, "UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
    EXPECT_TRUE(Find("MenuPanel_Food")->ActiveSelf());
    UiTesting::Tap(world, "UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    EXPECT_FALSE(Find("MenuPanel_Food")->ActiveSelf());
    EXPECT_TRUE(Find("MenuPanel_Chef")->ActiveSelf());
    // The same button a second time closes its own panel, so no menu is left.
    UiTesting::Tap(world, "UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    EXPECT_FALSE(ui->IsMenuShowing());
    // Skill mode: the skill buttons replace the menu buttons and the arrow turns over.
    ui->OnBtnSwap();
    EXPECT_TRUE(Find("BottomMenu/RootSkillBtn")->ActiveSelf());
    EXPECT_FALSE(Find("BottomMenu/RootMenuBtn")->ActiveSelf());
    // A y scale of -1 mirrors the arrow upside down.
    EXPECT_EQ(Find("BottomMenu/BtnSwap/Img")->LocalScale().y, -1.0f);
}

// The menu's three seconds start again with each toggle. Opened at 0 s and used at 2 s, it must
// still show at 4.5 s and be gone at about 5.2 s.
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
    // Switching the chat off needs no age question.
    KobalGameProperty::Instance().SetBool("chat_activate", true, true);
    ui->OnBtnEnableChat();
    EXPECT_EQ(Find("TopBar/RootSetting/SettingMenu/BtnChat")
                  ->GetComponent<engine::Sprite>()
                  ->SpriteName(),
              "icn_chatOff");
    Frames(75);  // 4.5 s: 2.5 s after the last toggle
    EXPECT_TRUE(menu->ActiveSelf());
    Frames(20);
    EXPECT_FALSE(menu->ActiveSelf());
    // A toggle while a dialog shows changes nothing.
    engine::Resources::Default().Instantiate("UI/Dialog", Find("RootDialog"));
    // The open dialog is the guard: the push setting keeps its first value, false.
    ui->OnBtnEnablePush();
    EXPECT_FALSE(UserDataManager::instance().user()->refused_localpush);
}

TEST_F(Hud, AwayRuleFillsTheTillsAfterThreeMinutes) {
    const auto start = *engine::LocalDateTime::FromFields(2026, 12, 24, 10, 0, 0);
    // The boundary is 180 s: one second less leaves the till at 0, and at 180 it holds its
    // capacity of 1000.
    for (const auto& [away, filled] : {std::pair{179, false}, std::pair{180, true}}) {
        SCOPED_TRACE(away);
        FillTill(0);
        auto clock = engine::ManualClock::StartingAt(start);
        // Both times are read from this clock, so no real waiting is needed; it ends with the
        // row's scope.
        engine::ScopedClock scoped(clock);
        pushes.clear();
        // Pausing the world plays the game going to the background. At 10:00:00 the notice is
        // planned for 10:03:05, 5 seconds after the three minutes.
        world.SetPaused(true);
        EXPECT_EQ(pushes, std::vector<std::string>{"localpush_full@20261224100305"});
        clock->AdvanceMillis(std::int64_t{away} * 1000);
        world.SetPaused(false);
        EXPECT_EQ(scene->GetTotalGoldInStores(), filled ? 1000u : 0u);
        // Coming back clears the time, so the same absence is not counted twice.
        EXPECT_TRUE(UserDataManager::instance().user()->enter_background_time.empty());
        EXPECT_EQ(removed.back(), "localpush_full");
    }
    // Refused notifications: the time is still recorded, no notification.
    UserDataManager::instance().user()->refused_localpush = true;
    pushes.clear();
    // The refusal stops the notification, not the record of the time, so the tills can still fill.
    world.SetPaused(true);
    EXPECT_TRUE(pushes.empty());
    EXPECT_FALSE(UserDataManager::instance().user()->enter_background_time.empty());
    world.SetPaused(false);
}

TEST_F(Hud, DepthRuleAndLoadingPanel) {
    // The dialog root's panel has depth 40: the first dialog takes 41.
    EXPECT_EQ(ui->GetMaxDialogDepth(), 0);
    GameObject* dialog = engine::Resources::Default().Instantiate("UI/Dialog", Find("RootDialog"));
    Frames();
    EXPECT_EQ(dialog->GetComponent<engine::Panel>()->Depth(), 41);
    ui->SetLoadingVisible(true, nullptr);
    EXPECT_TRUE(Find("DarkPanel")->ActiveSelf());
    EXPECT_EQ(Text("DarkPanel/Bg/Txt"), "Loading...");
}

TEST_F(Hud, GameRulesReachTheHud) {
    ASSERT_EQ(FindGameUI(), ui);
    EXPECT_FALSE(engine::Services().Get<PlayerHudPort>().IsTutorialShowing());
    int dismissed = 0;
    MsgQuest quest;
    FindGameUI()->ShowQuestCompleteDialog(quest, [&] { ++dismissed; });
    Frames();
    ASSERT_EQ(DialogCount(), 1u);
    // Two back keys in the same frame must report one dismissal, because the dialog stays in the
    // tree until the frame ends.
    UiTesting::Back(world);
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(dismissed, 1);
    ui->SetShowQuestBadge(true);
    EXPECT_TRUE(Find("BottomMenu/RootMenuBtn/BtnMenuQuest/Badge")->ActiveSelf());
    // Skill mode hides the menu buttons, so a badge asked for then is switched off.
    ui->mIsSkillMode = true;
    ui->SetShowQuestBadge(true);
    EXPECT_FALSE(Find("BottomMenu/RootMenuBtn/BtnMenuQuest/Badge")->ActiveSelf());
}

// A quest-complete layout with its own dialog component.
class TestQuestDialog : public Dialog, public QuestCompleteView {
  public:
    static constexpr std::string_view kTypeName = "Test.QuestDialog";
    void SetData(const MsgQuest& quest) override { shownQuest = quest.uid; }
    std::uint32_t shownQuest = 0;
};

TEST_F(Hud, QuestDialogOfItsOwnLayoutLeadsToTheReward) {
    engine::TypeRegistry::Instance().Register<TestQuestDialog>();
    // SetUp has already built the HUD from the normal resources; the folders change now so that
    // layouts loaded from here on can come from the fixtures as well.
    engine::Resources::Default().SetSearchRoots(
        {SourceDir() / "tests/interface/hud/fixtures", SourceDir() / "resources"});
    engine::Resources::Default().ClearCache();
    int dismissed = 0;
    MsgQuest quest;
    quest.uid = 99;
    ui->ShowQuestCompleteDialog(quest, [&] { ++dismissed; });
    Frames();
    ASSERT_EQ(DialogCount(), 1u);
    auto* shown = Find("RootDialog")->Child(0)->GetComponent<TestQuestDialog>();
    ASSERT_NE(shown, nullptr) << "the quest's own dialog, not the notice";
    EXPECT_EQ(shown->shownQuest, 99u);
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(dismissed, 1) << "its dismissal goes on to the reward";
}

TEST_F(Hud, SocialNetworkDataIsResetOnce) {
    MsgUser user;
    // cleared_facebook_data is left unset here, unlike in the fixture's player, so the reset has
    // work to do.
    user.tutorial_finished = true;
    MsgUserChef chef;
    chef.is_facebook_friend = true;
    chef.facebook_uid = "fb_1";
    user.chefs.push_back(chef);
    user.applied_chefs.push_back(chef);
    user.facebook_friends.emplace_back();
    user.recieved_facebook_reward = true;
    UserDataManager::instance().AdoptUser(user);
    // The reset belongs to the HUD's start, and the fixture's HUD has already started; a second
    // one is needed to run it with the new player.
    GameObject* second = engine::Resources::Default().Instantiate("UI/UIRoot", nullptr);
    Frames();
    const MsgUser& after = *UserDataManager::instance().user();
    EXPECT_TRUE(after.cleared_facebook_data);
    EXPECT_FALSE(after.recieved_facebook_reward);
    EXPECT_TRUE(after.facebook_friends.empty());
    // Hired chefs and applicants both carry friend data, so both lists are looked at.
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
    ASSERT_TRUE(UiTesting::RenderToPng(world, out, &error)) << error;
    auto image = engine::Image::LoadFile(out, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->Size(), (engine::SizeI{720, 1280}));
    // The top bar's sprite comes from the generated atlas, tinted dark brown: a pixel between
    // its buttons shows that colour, not the clear screen behind it.
    const engine::Color bar = image->GetPixel(360, 92);
    // Each channel may be off by 24 from 0x3b2a20; the casts make a failure print the channels as
    // numbers.
    EXPECT_NEAR(bar.r, 0x3b, 24) << int(bar.r) << "," << int(bar.g) << "," << int(bar.b);
    EXPECT_NEAR(bar.g, 0x2a, 24);
    EXPECT_NEAR(bar.b, 0x20, 24);
}

// ---- Online hooks: the advert button and the social-network button ----------------------------

// Advert and social ports whose answers the test sets.
class ScriptedAdverts final : public AdvertPort {
  public:
    void ShowBanner(std::function<void(const std::string&)>) override { ++banners; }
    bool IsVideoAdReady() const override { return ready; }
    void CacheRewardVideo() override { ++caches; }
    // The callbacks are kept, not called, so the test decides when and how the video ends.
    void ShowRewardVideo(RewardVideoCallbacks callbacks) override { shown = std::move(callbacks); }
    bool ready = false;
    int banners = 0;
    int caches = 0;
    RewardVideoCallbacks shown;
};

class ScriptedSocial final : public SocialPort {
  public:
    // Both callbacks are stored, so a test can look at the HUD while the login is still open.
    void Login(std::function<void(bool)> onLoginResult, std::function<void()> onPhotos) override {
        login = std::move(onLoginResult);
        photos = std::move(onPhotos);
    }
    std::function<void(bool)> login;
    std::function<void()> photos;
};

class HudOnline : public Hud {
  public:
    void SetUp() override {
        // Hud::SetUp installs its own advert double just when the slot is empty, so these must go
        // in first; the HUD also uses them as it starts.
        OnlinePorts::InstallAdverts(adverts);
        OnlinePorts::InstallSocial(social);
        Hud::SetUp();
    }
    void TearDown() override {
        Hud::TearDown();
        OnlinePorts::ResetToDefaults();
    }
    std::shared_ptr<ScriptedAdverts> adverts = std::make_shared<ScriptedAdverts>();
    std::shared_ptr<ScriptedSocial> social = std::make_shared<ScriptedSocial>();
};

TEST_F(HudOnline, StartRequestsTheBannerAndAVideoAndTheButtonFollowsReadiness) {
    EXPECT_EQ(adverts->banners, 1);
    EXPECT_EQ(adverts->caches, 1);
    // The start itself counts one for the banner; the scripted port never runs the callback it is
    // given.
    EXPECT_EQ(UserDataManager::instance().user()->banner_ad_click_count, 1u);
    Frames(35);
    EXPECT_FALSE(Find("TopBar/BtnAd")->ActiveSelf());
    adverts->ready = true;
    // The button is looked at about once a second, so 31 frames, a little over a second, let it
    // follow a change.
    Frames(31);
    EXPECT_TRUE(Find("TopBar/BtnAd")->ActiveSelf());
    // A video watched just now: the button waits for the interval.
    UserDataManager::instance().user()->last_video_ad_time = engine::DefaultClock().Now().ToText();
    Frames(31);
    EXPECT_FALSE(Find("TopBar/BtnAd")->ActiveSelf());
}

TEST_F(HudOnline, RewardedVideoGrantsGemsAndASkippedOneOnlyTellsSo) {
    const std::uint64_t before = Wallet().Gem;
    ui->OnBtnAd();
    // Calling an empty callback would throw, so the test stops here if the HUD handed none over.
    ASSERT_TRUE(adverts->shown.onClosed);
    // A full view sends both: the reward and then the closing with true. The gems are counted
    // after the two, so 4 is their joint result.
    adverts->shown.onRewarded("Rewarded", "coins");
    adverts->shown.onClosed("Rewarded", true);
    const std::uint64_t reward = Wallet().Gem - before;
    EXPECT_EQ(reward, 4u);  // "reward_video_ad"
    EXPECT_EQ(UserDataManager::instance().user()->video_ad_click_count, 1u);
    EXPECT_EQ(DialogCount(), 1u);
    // The notice's one button keeps its caption.
    EXPECT_EQ(Text("RootDialog/Dialog_Single/BtnOK/Txt"), "OK");
    EXPECT_FALSE(UserDataManager::instance().user()->last_video_ad_time.empty());
    // The notice is removed so that the next count of 1 can come just from the second video.
    for (GameObject* child : Find("RootDialog")->Children()) {
        child->Destroy();
    }
    Frames();

    ui->OnBtnAd();
    // A skipped video sends no reward call and closes with false, so the gem balance stays as it
    // was.
    adverts->shown.onClosed("Rewarded", false);
    EXPECT_EQ(Wallet().Gem - before, reward);
    EXPECT_EQ(DialogCount(), 1u);
    EXPECT_EQ(Text("RootDialog/Dialog_Single/BtnOK/Txt"), "OK");
}

TEST_F(HudOnline, FacebookLoginFailureOffersTheButtonAgainAndSuccessMarksTheReward) {
    ui->OnBtnFacebook();
    ASSERT_TRUE(social->login);
    // The button is hidden while the login runs, which keeps a second login from being started by
    // a tap.
    EXPECT_FALSE(Find("TopBar/BtnFacebook")->ActiveSelf());
    social->login(false);
    EXPECT_TRUE(Find("TopBar/BtnFacebook")->ActiveSelf());
    EXPECT_EQ(DialogCount(), 1u);
    for (GameObject* child : Find("RootDialog")->Children()) {
        child->Destroy();
    }
    Frames();

    ui->OnBtnFacebook();
    // Success comes in two calls, the login and then the photos; the record is read after both.
    social->login(true);
    social->photos();
    MsgUser& user = *UserDataManager::instance().user();
    EXPECT_TRUE(user.recieved_facebook_reward);
    EXPECT_TRUE(user.facebook_friends_saved);
    EXPECT_FALSE(Find("TopBar/BtnFacebook")->ActiveSelf());
    EXPECT_EQ(DialogCount(), 0u);
}

}  // namespace
}  // namespace pallamore
