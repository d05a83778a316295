/*
 * Plays a scripted ten-minute session twice from the same seed and expects the same end state both
 * times. RunSession gives each run its own folder, preferences and random sources, drives the
 * scene frame by frame, and folds the encoded player record and the wallet into one hash. The
 * fixture's own services are put back before it returns, because those of the session are local to
 * the call. The number of dishes sold goes out through mSold, so that the test can tell a real
 * session from one where nothing happened.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/managers/active_skill_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/random.hpp"
#include "tests/core/world/scene_test_support.hpp"

namespace pallamore::testing {
namespace {

// The steps are fixed and never measured, since real frame times would differ between two runs. A
// session is 600 * 30 = 18000 steps.
constexpr double kFrame = 1.0 / 30.0;
constexpr int kFramesPerSecond = 30;
constexpr int kSessionSeconds = 600;

// Takes the hash so far and returns the next one, so separate byte runs can be chained: the record
// first, then each wallet word. The order of the calls changes the result.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes, std::uint64_t hash) {
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

class Determinism : public SceneTest {
  protected:
    // Ten minutes of play on fixed frames: build, sell, collect, level up, hire and place,
    // skills (the quests count along). Returns a hash of the record bytes and the wallet.
    std::uint64_t RunSession(std::uint64_t seed) {
        // Every run from an empty folder and store, with the same seeds.
        TempFolder folder;
        // Declared after the folder, so it is destroyed first and the folder outlives the services
        // that use it.
        TestServices services(folder.Path(), seed);
        auto& users = UserDataManager::instance();
        users.WaitForPendingSaves();
        users.Settings() = services.Make();
        // The default random source is shared by the whole process and keeps its state between
        // runs. Without a new seed here the second run would go on from where the first one
        // stopped.
        engine::SeedDefaultRandom(seed);
        Open({}, [](MsgUser& user) {
            user.tutorial_finished = true;
            MsgUserSkill skill;
            skill.uid = uid::kSkill2;
            skill.lev = 1;
            user.skills.push_back(skill);
            user.gem = 10'000;
        });
        // The wallet is kept apart from the record, so it is filled by itself once the scene is
        // open.
        users.userEnc()->Gem = 10'000;
        users.userEnc()->Gold = 1'000'000;
        GameScene& scene = *Scene();
        const auto& data = GameDataManager::instance();
        for (int frame = 1; frame <= kSessionSeconds * kFramesPerSecond; ++frame) {
            const int second = frame / kFramesPerSecond;
            // Actions fall on whole seconds: frame 600 is second 20, while frames 601 to 629 give
            // the same second but are skipped. Without this test each action would repeat for 30
            // frames.
            if (frame % kFramesPerSecond == 0) {
                switch (second) {
                    case 20:
                    case 40:
                        if (MsgUserStore* built = users.BuildNewStore(
                                *data.GetStore(uid::kStoreKorean1), Region(0))) {
                            scene.BuildStore(*built, &Region(0));
                            scene.AdjstScrollContents(GameScene::POSITION::TOP);
                        }
                        break;
                    case 90:
                        if (MsgUserStore* first = users.GetUserStore(1, uid::kRegion1)) {
                            if (users.Pay(users.GetStoreLevelUpCost(*first))) {
                                users.LevelupStore(*first);
                                if (Store* store = scene.GetStoreInfo(1, &Region(0)))
                                    store->SetStoreInfo(*first);
                            }
                        }
                        break;
                    case 150: {
                        users.GenerateAppliedChefList();
                        auto& applied = users.GetAppliedChefList();
                        if (!applied.empty()) {
                            // Hiring alone gives the chef no restaurant. The placement mode must
                            // be on before the restaurant on floor 2 is chosen, and that
                            // restaurant is there only if a build at second 20 or 40 worked.
                            MsgUserChef& hired = users.HireChef(applied.front(), true, false);
                            scene.SetChefLocateMode(hired);
                            if (MsgUserStore* target = users.GetUserStore(2, uid::kRegion1))
                                scene.OnBtnLocate(*target);
                        }
                        break;
                    }
                    case 200:
                        if (ActiveSkillManager* skills = ActiveSkillManager::instance) {
                            for (const MsgSkill* skill : data.GetActiveSkills())
                                skills->UseSkill(*skill, false);
                        }
                        break;
                    default:
                        break;
                }
                // Runs after the switch, so at second 90 the level up is paid from the wallet
                // before the tills are collected into it.
                if (second % 45 == 0)
                    scene.CollectAll();
            }
            Step(kFrame);
        }
        users.SaveUser();
        users.WaitForPendingSaves();
        // The wallet is copied and the record encoded while the world still stands, so nothing the
        // teardown changes can reach the hash.
        const UserEncData wallet = *users.userEnc();
        auto encoded = EncodeRecord(*users.user());
        EXPECT_TRUE(encoded);
        mWorld.reset();
        // Saves still under way must end before the settings go back to the fixture's services,
        // because the session's folder disappears on return.
        users.WaitForPendingSaves();
        users.Settings() = mServices.Make();
        std::uint64_t hash =
            Fnv1a(encoded ? encoded.Value() : std::vector<std::uint8_t>{}, 1469598103934665603ULL);
        for (std::uint64_t word : {wallet.Gold, wallet.GoldUpper, wallet.Gem}) {
            std::vector<std::uint8_t> bytes;
            // Taking the bytes by shifts, lowest first, keeps the hash free of the machine's byte
            // order: 0x0102 gives 2, 1 and then six zeros.
            for (int i = 0; i < 8; ++i)
                bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
            hash = Fnv1a(bytes, hash);
        }
        mSold = 0;
        for (const MsgUserStore& store : users.user()->stores)
            mSold += store.total_sales_count;
        return hash;
    }
    // Dishes sold in the last session. RunSession overwrites it, so the test copies it between the
    // two runs.
    std::uint64_t mSold = 0;
};

TEST_F(Determinism, TheSameSeedAndFramesGiveTheSameEndState) {
    const std::uint64_t first = RunSession(20261225);
    const std::uint64_t soldFirst = mSold;
    const std::uint64_t second = RunSession(20261225);
    EXPECT_EQ(first, second);
    EXPECT_EQ(soldFirst, mSold);
    EXPECT_GT(soldFirst, 0u);  // the session really sold
}

}  // namespace
}  // namespace pallamore::testing
