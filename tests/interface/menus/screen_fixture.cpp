/*
 * Runs the real "Game" scene for a test, with a manual clock, fixed random seeds and a save folder
 * of its own. SetUp replaces process-wide services first, then loads the game data with the test's
 * edits, saves a player built from it and only then loads the scene. Tests step frames, tap and
 * probe objects by their paths, and read the save through a second data manager. TearDown destroys
 * the scene before it puts the shared services back. Because those are shared, two fixtures cannot
 * be active in one process at the same time.
 */
#include "tests/interface/menus/screen_fixture.hpp"

#include <cmath>
#include <deque>
#include <random>

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/world/game_scene.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/file_system.hpp"
#include "interface/components/interface_components.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/hud/hud_port.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/interface/support/quiet_start.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {
namespace {

// Length of one frame in seconds, with which StepFor turns a time into a frame count.
constexpr double kFrame = 1.0 / 30.0;

// Queued draws first, then a fixed generator.
class QueuedBits final : public engine::RandomBits {
  public:
    std::uint32_t NextU32() override {
        if (!queue.empty()) {
            const std::uint32_t word = queue.front();
            queue.pop_front();
            return word;
        }
        // The generator's result type may be wider than 32 bits, but its values fit, so the cast
        // loses nothing.
        return static_cast<std::uint32_t>(fallback());
    }
    std::deque<std::uint32_t> queue;
    std::mt19937 fallback{11};
};

// Points into the generator that mRandom owns. It is set in SetUp and cleared in TearDown, and
// QueueDraws needs it in between.
QueuedBits* gBits = nullptr;

// The random numbers keep test programs that run at the same time from sharing a folder under the
// temp directory.
std::string RandomName() {
    std::random_device device;
    return "pallamore_screens_" + std::to_string(device()) + std::to_string(device());
}

}  // namespace

// Only picks the folder's name; SetUp creates it.
GameScreen::GameScreen() : mFolder(std::filesystem::temp_directory_path() / RandomName()) {}

// Runs after TearDown has waited for the saves. The error code keeps a failed removal from
// throwing out of a destructor.
GameScreen::~GameScreen() {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

// Needs the game data to be loaded, because every uid comes from it.
MsgUser GameScreen::BasePlayer() {
    const auto& data = GameDataManager::instance();
    MsgUser user;
    user.user_id = 1;
    user.name = "tester";
    user.tutorial_finished = true;
    user.cleared_facebook_data = true;
    user.is_muted = true;
    user.refused_localpush = true;
    user.gold = 5'000'000'000ULL;
    user.gem = 500;
    user.chef_capacity = 5;
    const MsgRegion& region = data.regions().front();
    MsgUserRegion owned;
    owned.uid = region.uid;
    user.regions.push_back(owned);
    const MsgStore* korean = data.GetStoreByType(FoodType::Korean);
    MsgUserStore store;
    // Game data without a Korean restaurant falls back to its first store.
    store.uid = korean != nullptr ? korean->uid : data.stores().front().uid;
    store.lev = 1;
    store.floor = 1;
    store.region = region.uid;
    user.stores.push_back(store);
    // stored_gold runs parallel to stores, so whoever adds a store has to add an entry here as
    // well.
    user.stored_gold.push_back(0);
    for (const MsgFood* food : data.GetFoodListByType(FoodType::Korean, true)) {
        MsgUserFood learned;
        learned.uid = food->uid;
        learned.lev = 1;
        user.foods.push_back(learned);
        // Only the first Korean dish is learned.
        break;
    }
    for (const MsgQuest& quest : data.quests()) {
        MsgUserQuest progress;
        progress.uid = quest.uid;
        user.quests.push_back(progress);
    }
    // One zero count per resource, in the order of the game data, so tests can set counts by
    // position.
    user.resources.assign(data.resources().size(), 0);
    return user;
}

// The order matters: settings and services come before the data, the data before the player, and
// the player before the scene. A failed ASSERT ends SetUp early, and TearDown still runs then.
void GameScreen::SetUp() {
    std::filesystem::create_directories(mFolder);
    mClock = std::make_shared<engine::ManualClock>(1'798'000'000'000LL);
    mPreviousClock = engine::SetDefaultClock(mClock);
    mPrefs = std::make_unique<engine::PreferenceStore>(mFolder / "prefs.json");
    auto bits = std::make_unique<QueuedBits>();
    // The raw pointer has to be taken before the move on the next line hands the generator over.
    gBits = bits.get();
    mRandom = std::make_unique<engine::Random>(std::move(bits));
    // Time lookups stay on the local machine, and the short timeout limits how long one can hold
    // up a test.
    DateTimeServiceSettings::Get().host = "127.0.0.1:9";
    DateTimeServiceSettings::Get().timeoutMs = 200;
    engine::Resources::Default().SetSearchRoots(
        {PALLAMORE_SCREENS_RESOURCES_DIR, PALLAMORE_SCREENS_ASSETS_DIR});
    // Drops what was cached before the search roots changed.
    engine::Resources::Default().ClearCache();
    RegisterInterfaceComponents();
    ResourceManager::instance().SetProvider(
        std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
    // Seeds the engine's default random source, which is separate from the player's source in
    // mRandom.
    engine::SeedDefaultRandom(7);
    engine::Time::SetTimeScale(1.0f);
    StringTable::ResetInstance();
    engine::Services().Reset<DialogPort>();
    engine::Services().Reset<HudPort>();

    auto bytes = engine::ReadAllBytes(std::filesystem::path(PALLAMORE_SCREENS_ASSETS_DIR) /
                                      "CommonData/gamedata.pb");
    ASSERT_TRUE(bytes.has_value());
    auto decoded = DecodeRecord<MsgGameData>(*bytes);
    ASSERT_TRUE(decoded);
    MsgGameData doc = std::move(decoded).Value();
    // Last chance to change the data: the document is moved into the manager on the next line.
    EditGameData(doc);
    ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(std::move(doc)));

    auto& users = UserDataManager::instance();
    PlayerSettings services;
    services.dataFolder = mFolder;
    services.preferences = mPrefs.get();
    engine::Services().Install<PlayerPlatformPort>(
        std::make_shared<pallamore::testing::FakePlatformPort>("screens-device"));
    services.random = mRandom.get();
    // Init works with these settings, so the folder, preferences and random source have to be in
    // place first.
    users.Settings() = services;
    users.Init();
    MsgUser user = BasePlayer();
    EditPlayer(user);
    users.AdoptUser(user);
    users.SaveUser();  // what a restart finds until the next save

    KobalGameProperty::SetStoreForTesting(mPrefs.get());
    testing::KeepStartNoticesAway(*mPrefs);
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Game"));
    StepFor(1.0);
    ASSERT_NE(GameScene::Find(), nullptr);
    // A quest the player completes on the first frames ends with its share offer: turned down.
    if (mWorld->FindPath("UI Root/RootDialog/Dialog_Share") != nullptr) {
        Tap("UI Root/RootDialog/Dialog_Share/BtnCancel");
        StepFor(0.2);
    }
}

// The scene goes first, while the services are still installed. Pending saves finish before the
// settings are cleared, because those settings hold the folder and plain pointers to mPrefs and
// mRandom, which end with the fixture.
void GameScreen::TearDown() {
    mWorld.reset();
    auto& users = UserDataManager::instance();
    users.WaitForPendingSaves();
    users.Settings() = {};
    pallamore::testing::ResetPlayerPorts();
    engine::Services().Reset<HudPort>();
    engine::Services().Reset<DialogPort>();
    OnlinePorts::ResetToDefaults();
    KobalGameProperty::SetStoreForTesting(nullptr);
    engine::Time::SetTimeScale(1.0f);
    gBits = nullptr;
    engine::SetDefaultClock(mPreviousClock);
}

// Rounds up to whole frames: 0.05 s is 1.5 frames and runs 2. The wall clock stays where it is;
// Wait moves that too.
void GameScreen::StepFor(double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / kFrame));
    Frames(frames);
}

engine::TapResult GameScreen::Tap(const std::string& path) {
    return engine::UiTesting::Tap(*mWorld, path);
}

std::string GameScreen::Text(const std::string& path) {
    // A missing label yields a text that names the path, so a failed comparison shows which path
    // was wrong.
    return Probe(path).text.value_or("<no label at " + path + ">");
}

std::string GameScreen::PlainText(const std::string& path) {
    return Probe(path).plainText.value_or("<no label at " + path + ">");
}

// True only if the button is both interactable and enabled; an object without a button counts as
// not enabled.
bool GameScreen::Enabled(const std::string& path) {
    const auto probe = Probe(path);
    return probe.buttonInteractable.value_or(false) && probe.buttonEnabled.value_or(false);
}

void GameScreen::Shot(const std::string& name) {
    // Next to the running test program, whichever test links this fixture.
    std::error_code failure;
    // On Linux this link leads to the running program, so the folder does not depend on the
    // working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    ASSERT_FALSE(failure) << "the test program's path: " << failure.message();
    std::string error;
    EXPECT_TRUE(
        engine::UiTesting::RenderToPng(*mWorld, program.parent_path() / (name + ".png"), &error))
        << error;
}

engine::GameObject* GameScreen::DialogNamed(const std::string& name) {
    engine::GameObject* root = mWorld->FindPath("UI Root/RootDialog");
    if (root == nullptr) {
        return nullptr;
    }
    for (engine::GameObject* child : root->Children()) {
        // Any part of the name matches and the first hit wins, so pass enough of it to be unique.
        // A closed dialog can remain among the children until it is destroyed, hence the second
        // check.
        if (child->Name().find(name) != std::string::npos && !child->IsDestroyPending()) {
            return child;
        }
    }
    return nullptr;
}

std::string GameScreen::DialogPath(const std::string& name) {
    engine::GameObject* dialog = DialogNamed(name);
    return dialog != nullptr ? "UI Root/RootDialog/" + dialog->Name() : "<none>";
}

std::size_t GameScreen::DialogCount() {
    engine::GameObject* root = mWorld->FindPath("UI Root/RootDialog");
    std::size_t count = 0;
    if (root != nullptr) {
        for (engine::GameObject* child : root->Children()) {
            count += child->IsDestroyPending() ? 0u : 1u;
        }
    }
    return count;
}

std::string GameScreen::LastDialogPath() {
    engine::GameObject* root = mWorld->FindPath("UI Root/RootDialog");
    std::string path = "<none>";
    if (root != nullptr) {
        for (engine::GameObject* child : root->Children()) {
            if (!child->IsDestroyPending()) {
                // No early exit: the last child still alive wins, which is the newest one.
                path = "UI Root/RootDialog/" + child->Name();
            }
        }
    }
    return path;
}

MsgUser GameScreen::Saved() {
    auto& users = UserDataManager::instance();
    users.WaitForPendingSaves();
    // A second manager on the same settings reads the file without touching the running game's
    // player. The result is a copy, since the reader ends with this call.
    UserDataManager reader(users.Settings());
    reader.Init();
    return *reader.user();
}

void GameScreen::Restart() {
    mWorld.reset();
    auto& users = UserDataManager::instance();
    users.WaitForPendingSaves();
    ASSERT_TRUE(users.Init());
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Game"));
    StepFor(1.0);
    ASSERT_NE(GameScene::Find(), nullptr);
}

void GameScreen::QueueDraws(std::vector<float> values) {
    for (float value : values) {
        const auto k =
            static_cast<std::uint32_t>(std::lround(static_cast<double>(value) * 16777215.0));
        gBits->queue.push_back(k << 8);
    }
}

}  // namespace pallamore::testing

namespace pallamore::testing {
// Compares the whole id, and the first match wins.
std::uint32_t UidIn(const MsgGameData& data, std::string_view strUid) {
    for (const MsgUid& entry : data.uids) {
        if (entry.str_uid.View() == strUid) {
            return entry.uid;
        }
    }
    return 0;
}
}  // namespace pallamore::testing
