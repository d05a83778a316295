/*
 * Runs the three active skills over a small world of three restaurants in two regions and checks
 * what each one changes and what is restored when it ends. SkillWorld edits the game data and the
 * player record before the scene opens, then waits until the skill manager has finished its clock
 * check. The tests read guest intervals, effect slots, music, revenue and HUD counters before,
 * during and after a skill. Most starts go through the skill manager, while two tests call the
 * scene directly to repeat a start or name an unknown skill.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/managers/active_skill_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "tests/core/world/scene_test_support.hpp"

namespace pallamore::testing {
namespace {

constexpr std::uint32_t kInstantSell = 4001;  // "skill.1": the chefs cook at once
constexpr std::uint32_t kGuestUp = 4002;      // "skill.2": more guests, the boost music
constexpr std::uint32_t kPriceUp = 4003;      // "skill.3": dearer dishes, the gold sound
// The guest interval is divided by this value, so guests due every 6 s would come every 3 s.
constexpr float kGuestUpValue = 2.0f;
constexpr double kDuration = 10.0;

// The three active skills of the game, owned at level 1, over three restaurants with a chef
// each: two in the first region, one in the second.
class SkillWorld : public SceneTest {
  protected:
    void OpenWithSkills() {
        Open(
            [](MsgGameData& doc) {
                // The shared fixture has no uid for this skill, so the number and its string id
                // are added to the uid table before a skill uses them.
                MsgUid first;
                first.uid = kInstantSell;
                first.str_uid = "skill.1";
                doc.uids.push_back(first);
                // The new skill starts as a copy of the first one, which gives it a filled upgrade
                // list, and then gets its own uid. The loop below turns it into an instant sell.
                doc.skills.insert(doc.skills.begin(), doc.skills.front());
                doc.skills.front().uid = kInstantSell;
                for (MsgSkill& skill : doc.skills) {
                    if (skill.uid == kInstantSell)
                        skill.type = SkillType::Instant_Sell;
                    else if (skill.uid == kGuestUp)
                        skill.type = SkillType::Guest_Up;
                    else if (skill.uid == kPriceUp)
                        skill.type = SkillType::Price_Up;
                    else
                        continue;
                    skill.isActive = true;
                    // Every level gets the same value and duration, so the expected numbers do not
                    // depend on the level the player owns.
                    for (MsgSkillUpgrade& level : skill.upgrade_list) {
                        level.value = skill.uid == kGuestUp ? kGuestUpValue : 1.5f;
                        level.duration = static_cast<float>(kDuration);
                    }
                }
            },
            [](MsgUser& user) {
                user.stores.clear();
                // The tills run parallel to the restaurants, so both lists are cleared together
                // and grow together in the loop below.
                user.stored_gold.clear();
                user.chefs.clear();
                user.skills.clear();
                // The music checks need a player who has not muted the sound.
                user.is_muted = false;
                const std::uint32_t chefs[] = {uid::kChef1, uid::kChef2, uid::kChef3};
                const std::pair<std::uint32_t, std::uint32_t> places[] = {
                    {uid::kRegion1, 1}, {uid::kRegion1, 2}, {uid::kRegion2, 1}};
                for (std::size_t i = 0; i < 3; ++i) {
                    MsgUserStore store;
                    store.uid = uid::kStoreKorean1;
                    store.lev = 1;
                    store.region = places[i].first;
                    store.floor = places[i].second;
                    user.stores.push_back(store);
                    user.stored_gold.push_back(0);
                    MsgUserChef chef;
                    chef.uid = chefs[i];
                    chef.lev = 1;
                    chef.star = 1;
                    // Chef i gets the same region and floor as restaurant i, so each restaurant
                    // has its own chef at work.
                    chef.region = places[i].first;
                    chef.floor = places[i].second;
                    user.chefs.push_back(chef);
                }
                // The third restaurant stands in the second region, so the player has to own that
                // region too.
                MsgUserRegion second;
                second.uid = uid::kRegion2;
                user.regions.push_back(second);
                for (std::uint32_t skill : {kInstantSell, kGuestUp, kPriceUp}) {
                    MsgUserSkill owned;
                    owned.uid = skill;
                    owned.lev = 1;
                    user.skills.push_back(owned);
                }
            });
        ASSERT_EQ(Scene()->AllStores().size(), 3u);
        ASSERT_NE(ActiveSkillManager::instance, nullptr);
        ASSERT_NE(SoundManager::instance, nullptr);
        // The count-down starts once the wall-clock check has answered (here: failed at once on
        // a closed port); the frames wait for it, a few milliseconds of real time apart.
        for (int i = 0; i < 2000 && !ActiveSkillManager::instance->CooltimeChecked(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Step();
        }
        ASSERT_TRUE(ActiveSkillManager::instance->CooltimeChecked());
    }
    void Use(std::uint32_t skill) {
        ActiveSkillManager::instance->UseSkill(*GameDataManager::instance().GetSkill(skill), true);
    }
    // The values follow the order of AllStores(). Callers compare two results index by index, so
    // no restaurant may be added or removed between the calls.
    std::vector<float> Intervals() const {
        std::vector<float> intervals;
        for (Store* store : Scene()->AllStores())
            intervals.push_back(store->GuestInterval());
        return intervals;
    }
    std::uint64_t RevenueOfStores() const {
        std::uint64_t sum = 0;
        for (Store* store : Scene()->AllStores())
            sum += store->GetRevenuePerSecond();
        return sum;
    }
    // A guest inside the restaurant that would wait a long time for its food.
    static Guest& SeatGuest(Store& store) {
        // The guest hangs under the restaurant's own guest root, which is how the skill reaches it
        // through that restaurant.
        auto& guest =
            engine::GameObject::Create("waiting", store.RootGuest()).AddComponent<Guest>();
        // Far longer than a test runs, so a waiting time of 0 can only come from the skill.
        guest.SetWaitingTime(1000.0f);
        return guest;
    }
    // The source playing now. Tests compare it by address with the normal and the boost source.
    engine::AudioSource* Music() const { return SoundManager::instance->PlayingBG(); }
    engine::AudioSource* NormalMusic() const { return SoundManager::instance->BGM_Noraml.Get(); }
    engine::AudioSource* BoostMusic() const { return SoundManager::instance->BGM_Boost.Get(); }
};

// What one skill is expected to change. A false flag is checked as well: it means that the value
// must stay as it was.
struct SkillCase {
    const char* name;
    std::uint32_t skill;
    int effect;  // which of the store's three effect slots shows it
    bool guestsFaster;
    bool boostMusic;
    bool waitingCut;
};

// GoogleTest finds this by its name and prints the case name with it in place of the raw bytes of
// the struct.
void PrintTo(const SkillCase& c, std::ostream* os) {
    *os << c.name;
}

class SkillStartAndEnd : public SkillWorld, public ::testing::WithParamInterface<SkillCase> {};

// Takes a snapshot, starts the skill, compares, lets it run out and compares with the snapshot
// again. The second comparison shows that the effects are taken back and not left on the
// restaurants.
TEST_P(SkillStartAndEnd, ReachesEveryRestaurantTheMusicTheHudAndTheRevenue) {
    const SkillCase c = GetParam();
    OpenWithSkills();
    SoundManager::instance->PlayBG(SoundManager::BG::BG_NORMAL);
    const std::vector<float> before = Intervals();
    const std::uint64_t revenueBefore = RevenueOfStores();
    // Handles, not raw pointers: a guest destroyed by the skill would show as an empty handle in
    // the check below.
    std::vector<engine::Handle<Guest>> seated;
    for (Store* store : Scene()->AllStores())
        seated.emplace_back(&SeatGuest(*store));
    // The HUD counter may already have moved while the scene opened, so the checks count from
    // here: one more at the start of the skill, a second at its end.
    const int checks = mHud.skillButtonChecks;

    Use(c.skill);
    for (Store* store : Scene()->AllStores())
        EXPECT_NE(store->SkillEffect(c.effect), nullptr) << store->UserStore()->region;
    EXPECT_EQ(mHud.skillButtonChecks, checks + 1);
    const std::vector<float> during = Intervals();
    for (std::size_t i = 0; i < during.size(); ++i) {
        const float expected = c.guestsFaster ? before[i] / kGuestUpValue : before[i];
        EXPECT_NEAR(during[i], expected, 1e-4f) << i;
    }
    for (const auto& guest : seated) {
        ASSERT_TRUE(guest);
        EXPECT_EQ(guest->WaitingTime(), c.waitingCut ? 0.0f : 1000.0f);
    }
    EXPECT_EQ(Music(), c.boostMusic ? BoostMusic() : NormalMusic());
    // The figure shown on the HUD has to follow the restaurants during the skill. After it ends it
    // must be back at the exact old sum.
    EXPECT_EQ(mHud.revenue, RevenueOfStores());
    if (c.guestsFaster) {
        EXPECT_GT(mHud.revenue, revenueBefore);
    }

    // The skill runs out on game time.
    StepFor(kDuration + 0.5);
    for (Store* store : Scene()->AllStores())
        EXPECT_EQ(store->SkillEffect(c.effect), nullptr) << store->UserStore()->region;
    EXPECT_EQ(mHud.skillButtonChecks, checks + 2);
    const std::vector<float> after = Intervals();
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4f) << i;
    EXPECT_EQ(Music(), NormalMusic());
    EXPECT_EQ(mHud.revenue, revenueBefore);
}

// The third argument turns the case name into the end of the test name, so the names may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Skills, SkillStartAndEnd,
    ::testing::Values(SkillCase{"InstantSell", kInstantSell, 1, false, false, true},
                      SkillCase{"GuestUp", kGuestUp, 2, true, true, false},
                      SkillCase{"PriceUp", kPriceUp, 3, false, false, false}),
    [](const ::testing::TestParamInfo<SkillCase>& param) { return std::string(param.param.name); });

// The second start goes straight to the scene, past the skill manager. Each restaurant must still
// hold one effect object, and a single stop must remove it.
TEST_F(SkillWorld, ARepeatedStartKeepsOneEffectPerRestaurant) {
    OpenWithSkills();
    Use(kPriceUp);
    Scene()->SkillActivated(kPriceUp);
    Step();
    for (Store* store : Scene()->AllStores())
        EXPECT_EQ(store->Owner().FindChild("RootSkill")->ChildCount(), 1u);
    Scene()->SkillDeactivated(kPriceUp);
    Step();
    for (Store* store : Scene()->AllStores())
        EXPECT_EQ(store->Owner().FindChild("RootSkill")->ChildCount(), 0u);
}

// The guest boost starts at 0 s and the price boost at 5 s. The check at 10.5 s lies after the end
// of the first (10 s) and before the end of the second (15 s), so slot 2 is empty while slot 3
// still shows its effect.
TEST_F(SkillWorld, TwoSkillsAtOnceEndSeparately) {
    OpenWithSkills();
    SoundManager::instance->PlayBG(SoundManager::BG::BG_NORMAL);
    Use(kGuestUp);
    StepFor(kDuration / 2);
    Use(kPriceUp);
    StepFor(kDuration / 2 + 0.5);  // the guest boost has ended, the price boost runs on
    for (Store* store : Scene()->AllStores()) {
        EXPECT_EQ(store->SkillEffect(2), nullptr);
        EXPECT_NE(store->SkillEffect(3), nullptr);
    }
    EXPECT_EQ(Music(), NormalMusic());
}

// Uid 4999 belongs to no skill here. The intervals are compared exactly, without a tolerance,
// because they must not be touched at all.
TEST_F(SkillWorld, AnUnknownSkillChangesNothing) {
    OpenWithSkills();
    const int checks = mHud.skillButtonChecks;
    const std::vector<float> before = Intervals();
    Scene()->SkillActivated(4999);
    Scene()->SkillDeactivated(4999);
    EXPECT_EQ(mHud.skillButtonChecks, checks);
    EXPECT_EQ(Intervals(), before);
    for (Store* store : Scene()->AllStores())
        EXPECT_EQ(store->Owner().FindChild("RootSkill")->ChildCount(), 0u);
}

}  // namespace
}  // namespace pallamore::testing
