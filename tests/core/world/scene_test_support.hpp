/*
 * Sets up all that a test needs to run the scene "Game" and puts the shared services back
 * afterwards. The SceneTest constructor installs clock, platform, provider, resource root and
 * player settings; Open then loads the data, creates the player and loads the scene, and Step runs
 * its frames. SceneProvider builds the objects asked for by path, SceneHud records or carries out
 * HUD calls, and FakeWorldPorts comes into play once a test calls WorldPorts. Open has to come
 * before Step or Path, since mWorld is empty until then.
 */
#pragma once

#include "tests/core/player/hud_double.hpp"

// The restaurant scene "Game" over the fixture world: the scene file from resources/, the
// fixture's game data with two guest kinds and two gem packs, restaurant objects built in code
// with the children a restaurant template has, the game's player manager on a temporary folder
// and a small HUD double.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/ports/world_ports.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "core/world/tip.hpp"
#include "core/world/world_components.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "tests/core/world/world_test_support.hpp"

namespace pallamore::testing {

// The region offer as the world sees it: records the region and keeps the buy callback.
class FakeRegionOffer final : public engine::Component, public RegionOfferDialog {
  public:
    static constexpr std::string_view kTypeName = "FakeRegionOffer";
    void SetRegion(const MsgRegion& region) override { shownRegion = region.uid; }
    // Stays 0 until SetRegion is called. Only the uid is kept, so the region itself need not
    // outlive the call.
    std::uint32_t shownRegion = 0;
};

// Assets of the fixture plus restaurant, balloon, offer and effect templates built in code.
class SceneProvider final : public ResourceProvider {
  public:
    SceneProvider() : mInner(MakeResources()) {
        // Find answers from mInner, so these paths are entered there as templates. Instantiate
        // later looks at the path alone, not at the content of the asset.
        for (const char* path :
             {"Effect/Coin", "Effect/Fx_Coin_Balloon", "Effect/Fx_Twinkle", "Guest/guest_a",
              "Guest/guest_b", "UI/Balloon", "UI/Dialog_BuyRegion", "Effect/Fx_Flash",
              "Effect/Fx_Bulldozer", "Effect/Fx_Skill1", "Effect/Fx_Skill2", "Effect/Fx_Skill3"})
            mInner->Add(path, AssetKind::ObjectTemplate);
    }
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override {
        // The flag is read on each call, so a test can take the offer template away and bring it
        // back while the scene runs.
        if (path == "UI/Dialog_BuyRegion" && !offerAvailable)
            return nullptr;
        return mInner->Find(path, kind);
    }
    engine::GameObject* Instantiate(const Asset& asset, engine::GameObject* parent) override {
        const std::string& path = asset.path;
        // Guests are the game's own guest templates: they stroll, order, wait and leave.
        if (path == "Guest/guest_a" || path == "Guest/guest_b") {
            // guest_a is built from guest_1 and guest_b from guest_2, both loaded through the
            // search roots that SceneTest sets. If loading gives null, control falls through and a
            // bare object with a Guest component is made below.
            if (engine::GameObject* guest = engine::Resources::Default().Instantiate(
                    path == "Guest/guest_a" ? "Guest/guest_1" : "Guest/guest_2", parent))
                return guest;
        }
        auto& object =
            engine::GameObject::Create(std::string(engine::Resources::LastSegment(path)), parent);
        // rfind with start position 0 can match only at the front, so this tests for a prefix.
        if (path.rfind("Store/", 0) == 0) {
            for (const char* child :
                 {"RootGuest", "RootChef", "RootSkill", "RootLocate", "Kitchen", "TxtBox/Txt",
                  "BtnLocate", "Money", "RootInfo/Level", "RootInfo/Floor", "RootInfo/Progress"}) {
                // Walks the path one segment at a time and creates only what is not there yet.
                // "RootInfo/Level" makes RootInfo and Level; "RootInfo/Floor" then finds RootInfo
                // and adds just Floor to it.
                engine::GameObject* at = &object;
                std::string_view rest = child;
                while (!rest.empty()) {
                    const auto slash = rest.find('/');
                    // Without a slash the position is npos, and substr then takes all that is left
                    // as the last name.
                    const std::string name(rest.substr(0, slash));
                    engine::GameObject* next = at->FindChild(name);
                    at = next != nullptr ? next : &engine::GameObject::Create(name, at);
                    rest = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
                }
            }
            // The results of FindChild are used without a null check, so each path named here must
            // also be in the child list above.
            object.FindChild("Money")->AddComponent<engine::CanvasText>();
            object.FindChild("RootInfo/Level")->AddComponent<engine::CanvasText>();
            object.FindChild("RootInfo/Floor")->AddComponent<engine::CanvasText>();
            object.FindChild("TxtBox/Txt")->AddComponent<engine::CanvasText>();
            object.FindChild("RootInfo/Progress")->AddComponent<engine::CanvasImage>();
            object.FindChild("BtnLocate")->AddComponent<engine::CanvasImage>();
            // Added last, so that the children and their text and image components already exist
            // when the Store arrives.
            object.AddComponent<Store>();
        } else if (path.rfind("Guest/", 0) == 0) {
            object.AddComponent<Guest>();
        } else if (path.rfind("Chef/", 0) == 0) {
            object.AddComponent<Chef>();
        } else if (path == "UI/Dialog_BuyRegion") {
            object.AddComponent<FakeRegionOffer>();
        }
        // Paths that match no branch, such as the effects and the balloon, come back as a bare
        // object with only a name and a parent.
        return &object;
    }
    bool offerAvailable = true;

  private:
    std::shared_ptr<MemoryResourceProvider> mInner;
};

// The HUD double: real arithmetic for gems and gold, dialogs counted under "UI Root/RootDialog".
class SceneHud final : public HudDouble {
  public:
    void GainDia(std::uint64_t amount) override {
        // The base class adds the gems first, so the save at the end already holds the new amount.
        // `gained` gets one entry per call, in call order.
        HudDouble::GainDia(amount);
        gained.push_back(amount);
        UserDataManager::instance().SaveUser();
    }
    bool IsTutorialShowing() const override { return tutorial; }
    bool IsMenuShowing() const override { return menu; }
    bool IsDialogShowing() const override {
        engine::World* world = engine::World::CurrentOrNull();
        // With no current world or no such root the answer is false; otherwise a single child
        // under the root counts as an open dialog.
        engine::GameObject* root = world ? world->FindPath("UI Root/RootDialog") : nullptr;
        return root != nullptr && root->ChildCount() > 0;
    }
    TUTORIAL_STEP GetTutorialStep() const override { return step; }
    void StartTutorialStep(TUTORIAL_STEP s) override { step = s; }
    void ShowBuildDialog() override { ++buildDialogs; }
    // While the tutorial flag is set the button stays hidden, even when the scene asks to show it.
    void ShowLocateCancelBtn(bool show) override { cancelButton = show && !tutorial; }
    void ShowChefList() override {
        ++chefLists;
        // Opening the list also clears the chef selected in the scene. A test may use the HUD with
        // no scene, hence the check.
        if (GameScene* scene = GameScene::Find())
            scene->SetSelectedChef(nullptr);
    }
    void UpdateRevenuePerSecond(std::uint64_t value) override { revenue = value; }
    void CheckSkillButtons() override { ++skillButtonChecks; }
    void GainMoney(std::uint64_t amount) override {
        auto* wallet = UserDataManager::instance().userEnc();
        // The gold is changed in the wallet first and CalculateUserGold runs after it, so that it
        // works on the new sum. Unlike GainDia, this does not save.
        wallet->Gold += amount;
        UserDataManager::instance().CalculateUserGold();
    }
    void ShowChefLevelupDialog(MsgUserChef& chef) override {
        // No dialog opens: the chef is levelled up and the player saved within the call.
        UserDataManager::instance().LevelupChef(chef);
        UserDataManager::instance().SaveUser();
    }
    engine::Vec3 GetGroundEdge() const override { return {0.0f, -4.0f, 0.0f}; }

    bool tutorial = false;
    bool menu = false;
    TUTORIAL_STEP step = TUTORIAL_STEP::FIRST_COMMENT;
    int buildDialogs = 0;
    int chefLists = 0;
    bool cancelButton = false;
    std::uint64_t revenue = 0;
    int skillButtonChecks = 0;
    std::vector<std::uint64_t> gained;
};

// The fixture's game data with two guest kinds, tills and guest draws, and gem packs ("gems.small"
// twice, one without a product id).
inline MsgGameData MakeSceneGameData() {
    MsgGameData doc = MakeWorldGameData();
    auto gem = [](std::uint32_t uid, const char* product, std::uint32_t amount) {
        MsgShopItem item;
        item.uid = uid;
        item.type = MsgShopItem::ShopItemType::BuyGem;
        item.product_id_playstore = NullableString(product);
        item.amount = amount;
        return item;
    };
    // Restaurants that take guests and keep their gold.
    for (MsgStore& store : doc.stores) {
        for (MsgStoreUpgrade& level : store.upgrade_list) {
            // The capacity grows with the level number: level 1 holds 5000, level 3 holds 15000.
            level.gold_capacity = 5000 * level.lev;
            // Emptied first, so the list ends up with exactly one entry per guest kind, in the
            // order of doc.guests.
            level.guest_probs.clear();
            for (std::size_t g = 0; g < doc.guests.size(); ++g) {
                MsgUidAndProb prob;
                prob.uid = doc.guests[g].uid;
                // The first kind gets 0.5 and each later one 1.0, so two kinds give the list 0.5,
                // 1.0.
                prob.prob = g == 0 ? 0.5f : 1.0f;
                level.guest_probs.push_back(prob);
            }
        }
    }
    doc.shopItems.push_back(gem(9201, "", 7));
    // This pack and the next share a product id but differ in uid and amount, so the gems gained,
    // 100 or 250, tell which one was used.
    doc.shopItems.push_back(gem(9202, "gems.small", 100));
    doc.shopItems.push_back(gem(9203, "gems.small", 250));
    return doc;
}

// One run of the scene "Game" for a new player of the fixture.
// The world's ports with settable answers; an unset one keeps the default.
class FakeWorldPorts final : public WorldDialogPort, public WorldOnlinePort {
  public:
    std::function<engine::GameObject*(WorldDialogRequest request)> showDialog;
    std::function<void(const std::string& msg)> sendSystemMessage;
    std::function<void(std::function<void(bool ok)> onCompleted)> startPatch;

    engine::GameObject* ShowDialog(WorldDialogRequest request) override {
        // Only the chosen branch is evaluated, so the request is moved once.
        return showDialog ? showDialog(std::move(request))
                          : WorldDialogPort::ShowDialog(std::move(request));
    }
    void SendSystemMessage(const std::string& msg) override {
        if (sendSystemMessage)
            sendSystemMessage(msg);
    }
    void StartPatch(std::function<void(bool ok)> onCompleted) override {
        // With no handler set, onCompleted is dropped without being called, so a test that waits
        // for the result has to set startPatch.
        if (startPatch)
            startPatch(std::move(onCompleted));
    }
};

class SceneTest : public ::testing::Test {
  protected:
    // Language, time zone and clock are fixed here, so results do not depend on the machine or on
    // when the test runs.
    SceneTest()
        : mLanguage(std::nullopt, engine::SystemLanguage::English),
          mZone(engine::TimeZone::Fixed(0)),
          mClock(engine::ManualClock::StartingAt(
              *engine::LocalDateTime::FromFields(2026, 12, 25, 10), engine::TimeZone::Fixed(0))),
          mScopedClock(mClock),
          mServices(mTemp.Path()) {
        // The skills' wall-clock check fails at once on a closed local port.
        DateTimeServiceSettings::Get().host = "127.0.0.1:9";
        // Limits the wait to 200 ms where the connection is not refused at once.
        DateTimeServiceSettings::Get().timeoutMs = 200;
        RegisterCoreComponents();
        engine::TypeRegistry::Instance().Register<FakeRegionOffer>();
        mPreviousProvider = ResourceManager::instance().SetProvider(mProvider);
        StringTable::ResetInstance();
        // Without the variable, resources/ is looked for under the working directory.
        const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
        engine::Resources::Default().SetSearchRoots(
            {std::filesystem::path(source != nullptr ? source : ".") / "resources"});
        // Every save asks the tutorial first and goes on only when it does not show.
        mServices.savesGoingOn = mSaves;
        auto& users = UserDataManager::instance();
        users.Settings() = mServices.Make();
        ResetWorldPorts();
    }
    ~SceneTest() override {
        // The world goes first, while the provider, game data and player settings its objects may
        // use are still in place.
        mWorld.reset();
        auto& users = UserDataManager::instance();
        // Saves still under way must finish before the settings are replaced and the temporary
        // folder is removed with the members.
        users.WaitForPendingSaves();
        users.SetCloudEnabled(false);
        users.Settings() = PlayerSettings{};
        ResetWorldPorts();
        engine::Resources::Default().SetSearchRoots({});
        GameDataManager::instance().Reset();
        StringTable::ResetInstance();
        ResourceManager::instance().SetProvider(mPreviousProvider);
        DateTimeServiceSettings::Reset();
    }

    // Game data (changed by `edit`), a new player, then the scene: created, first frame and the
    // end-of-frame routine that builds the restaurants.
    void Open(const std::function<void(MsgGameData&)>& edit = {},
              const std::function<void(MsgUser&)>& player = {}) {
        // An ASSERT in here leaves only Open, not the test that called it, so a caller that must
        // stop has to check for a fatal failure itself.
        MsgGameData doc = MakeSceneGameData();
        if (edit)
            edit(doc);
        auto status = GameDataManager::instance().LoadGameDataFromDocument(std::move(doc));
        ASSERT_TRUE(status) << status.Error();
        auto& users = UserDataManager::instance();
        users.Init();
        // The saves started by Init are finished before `player` changes the user, so the two do
        // not overlap.
        users.WaitForPendingSaves();
        if (player)
            player(*users.user());
        mWorld = std::make_unique<engine::World>();
        ASSERT_TRUE(mWorld->LoadSceneNow("Game"));
        Step();
        ASSERT_NE(Scene(), nullptr);
    }
    void Step(double seconds = 1.0 / 30.0) { mWorld->Step(seconds); }
    void StepFor(double seconds) {
        // The small margin absorbs rounding: for 1.0 second, 30 added steps may end just below 1.0
        // and would otherwise cause a 31st frame. A part of a frame counts as a whole one, so 0.05
        // seconds runs two frames.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 30.0)
            Step();
    }
    GameScene* Scene() const { return GameScene::Find(); }
    // The fake world ports, (re)installed in both slots (the HUD installs its dialog builder
    // when it starts).
    FakeWorldPorts& WorldPorts() {
        // Both slots share one object, so handlers set through the returned reference take effect
        // whichever port is called.
        engine::Services().Install<WorldDialogPort>(mWorldPorts);
        engine::Services().Install<WorldOnlinePort>(mWorldPorts);
        return *mWorldPorts;
    }
    static void ResetWorldPorts() {
        engine::Services().Reset<WorldDialogPort>();
        engine::Services().Reset<WorldOnlinePort>();
    }
    MsgUser& User() { return *UserDataManager::instance().user(); }
    const MsgRegion& Region(std::size_t i) { return GameDataManager::instance().regions()[i]; }
    engine::GameObject* Path(std::string_view path) { return mWorld->FindPath(path); }
    engine::GameObject* DialogRoot() { return Path("UI Root/RootDialog"); }

    // Declaration order matters: mClock is built before mScopedClock, which takes it, and mTemp
    // before mServices, which takes its path.
    engine::ScopedPlatformOverride mLanguage;
    engine::ScopedTimeZone mZone;
    std::shared_ptr<engine::ManualClock> mClock;
    engine::ScopedClock mScopedClock;
    TempFolder mTemp;
    TestServices mServices;
    // Held by shared pointer because mServices gets the same counter, so a test can read here what
    // is counted there.
    std::shared_ptr<std::atomic<int>> mSaves = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<SceneProvider> mProvider = std::make_shared<SceneProvider>();
    std::shared_ptr<ResourceProvider> mPreviousProvider;
    SceneHud mHud;
    std::shared_ptr<FakeWorldPorts> mWorldPorts = std::make_shared<FakeWorldPorts>();
    std::unique_ptr<engine::World> mWorld;
};

}  // namespace pallamore::testing
