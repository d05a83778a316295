/*
 * Checks gold arithmetic on amounts held in two 64-bit words, where one unit of the upper word is
 * worth 10^16 of the lower. The wallet tests adopt a record into the player manager, overwrite the
 * live wallet and compare it after normalising or paying. The price and addition tests call the
 * static helpers directly and need no player. Mostly table-driven, they concentrate on the carry
 * boundary, borrowing and saturation of the upper word.
 */
#include "core/player/money.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {
namespace {

constexpr std::uint64_t kUnit = 10'000'000'000'000'000ULL;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

MsgPrice Gold(std::uint64_t lower, std::uint64_t upper = 0) {
    MsgPrice p;
    p.type = PriceType::P_Gold;
    p.price = lower;
    p.price_upper = upper;
    return p;
}

MsgPrice Of(PriceType type, std::uint64_t amount) {
    MsgPrice p;
    p.type = type;
    p.price = amount;
    return p;
}

// Adopts a default record without running start-up, so each test begins with a wallet built from
// that record alone.
class WalletTest : public PlayerTest {
  protected:
    void SetUp() override {
        MsgUser user;
        mManager->AdoptUser(user);
    }
    // Looks the wallet up on every call, so no reference is held across a later AdoptUser.
    UserEncData& W() { return *mManager->userEnc(); }
};

TEST_F(WalletTest, WalletIsCopiedFromTheRecordAndStarStartsAtZero) {
    MsgUser user;
    user.gold = 3 * kUnit + 5;
    user.gold_upper = 1;
    user.gem = 7;
    user.chef_capacity = 9;
    mManager->AdoptUser(user);
    EXPECT_EQ(W().Gold, 3 * kUnit + 5);
    EXPECT_EQ(W().GoldUpper, 1u);
    EXPECT_EQ(W().Gem, 7u);
    EXPECT_EQ(W().ChefCap, 9u);
    EXPECT_EQ(W().Star, 0u);
    // Adopting keeps an oversized lower word as it is; the carry happens in this call. Here 3 *
    // 10^16 + 5 with upper 1 becomes 5 with upper 4.
    mManager->CalculateUserGold();
    EXPECT_EQ(W().Gold, 5u);
    EXPECT_EQ(W().GoldUpper, 4u);
}

TEST_F(WalletTest, CalculateUserGoldCarriesOnlyAboveTheThreshold) {
    struct Case {
        std::uint64_t gold, upper, wantGold, wantUpper;
    };
    // A nonzero lower word ends between 1 and 10^16, so 2 * 10^16 carries one unit and leaves
    // 10^16, not zero. In the last row 1844 units carry onto kMax - 1, which stops at kMax while
    // the lower word keeps its remainder.
    const Case cases[] = {
        {kUnit, 0, kUnit, 0},  // exactly 10^16 stays in the lower word
        {kUnit + 1, 0, 1, 1},  // 10^16 + 1 carries
        {3 * kUnit + 5, 2, 5, 5},
        {2 * kUnit, 0, kUnit, 1},
        {kUnit + 1, kMax, 1, kMax},  // the upper word saturates instead of wrapping
        {kMax, kMax - 1, kMax % kUnit, kMax},
    };
    for (const auto& c : cases) {
        W().Gold = c.gold;
        W().GoldUpper = c.upper;
        mManager->CalculateUserGold();
        EXPECT_EQ(W().Gold, c.wantGold) << c.gold << "/" << c.upper;
        EXPECT_EQ(W().GoldUpper, c.wantUpper) << c.gold << "/" << c.upper;
    }
}

TEST_F(WalletTest, PayAgreesWithCanPayAndNeverChangesOnRefusal) {
    struct Case {
        const char* name;
        std::uint64_t gold, upper, gem;
        MsgPrice price;
        bool paid;
        std::uint64_t wantGold, wantUpper, wantGem;
    };
    // Borrowing turns upper units into lower ones: 5 upper and 3 lower, less 10^16 + 10, leaves 3
    // upper and 10^16 - 7 lower. The reverse is not done, so a lower word of 10^16 cannot meet a
    // price of one upper unit. Star is not set per row and stays at the zero left by SetUp.
    const Case cases[] = {
        {"borrow one upper unit", 0, 1, 0, Gold(5), true, kUnit - 5, 0, 0},
        {"upper price exactly", 0, 1, 0, Gold(0, 1), true, 0, 0, 0},
        {"upper price plus one", 0, 1, 0, Gold(1, 1), false, 0, 1, 0},
        {"lower word enough", 10, 2, 0, Gold(4, 1), true, 6, 1, 0},
        {"upper short", kUnit, 0, 0, Gold(0, 1), false, kUnit, 0, 0},
        // A lower-word price above one upper unit borrows as many units as it needs.
        {"borrow two upper units", 0, 5, 0, Gold(2 * kUnit), true, 0, 3, 0},
        {"borrow with a remainder", 3, 5, 0, Gold(kUnit + 10), true, kUnit - 7, 3, 0},
        {"borrow beyond the upper word", 0, 1, 0, Gold(2 * kUnit), false, 0, 1, 0},
        {"borrow beside an upper price", 0, 3, 0, Gold(kUnit + 1, 1), true, kUnit - 1, 0, 0},
        {"cash never paid", kUnit, 9, 99, Of(PriceType::P_Cash, 1), false, kUnit, 9, 99},
        {"zero gems with zero gems", 0, 0, 0, Of(PriceType::P_Gem, 0), true, 0, 0, 0},
        {"gems short", 0, 0, 4, Of(PriceType::P_Gem, 5), false, 0, 0, 4},
        {"gems exact", 0, 0, 5, Of(PriceType::P_Gem, 5), true, 0, 0, 0},
        {"star with no stars", 0, 0, 0, Of(PriceType::P_Star, 1), false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        W().Gold = c.gold;
        W().GoldUpper = c.upper;
        W().Gem = c.gem;
        // CanPay has to come first, because a successful Pay changes the wallet it would judge.
        EXPECT_EQ(mManager->CanPay(c.price), c.paid) << c.name;
        EXPECT_EQ(mManager->Pay(c.price), c.paid) << c.name;
        EXPECT_EQ(W().Gold, c.wantGold) << c.name;
        EXPECT_EQ(W().GoldUpper, c.wantUpper) << c.name;
        EXPECT_EQ(W().Gem, c.wantGem) << c.name;
    }
}

TEST(GetPriceConvertedTest, ScalesIntoTwoWords) {
    struct Case {
        std::uint64_t base;
        double factor;
        std::uint64_t wantLower, wantUpper;
    };
    // The product is truncated, so 3 x 1.5 gives 4. Unlike CalculateUserGold, a result of 10^16
    // does carry, giving 0 and 1. For 5 * 10^16 x 2.5 the 12.5 units split into 12 upper and half
    // a unit below. A negative factor gives a zero price.
    const Case cases[] = {
        {3, 1.5, 4, 0},
        {kUnit, 1.0, 0, 1},
        {0, 3.0, 0, 0},
        {5 * kUnit, 2.5, 5 * kUnit / 10, 12},
        {kMax, 1e30, kMax % 1, kMax},  // saturates instead of wrapping
        {100, -2.0, 0, 0},
    };
    for (const auto& c : cases) {
        MsgPrice base = Gold(c.base, 77);  // the base's upper word is never read
        const MsgPrice p = Utils::GetPriceConverted(base, c.factor);
        EXPECT_EQ(p.type, PriceType::P_Gold);
        EXPECT_EQ(p.price_upper, c.wantUpper) << c.base << " x " << c.factor;
        // Once the upper word saturates, the lower word has no expected value beyond staying under
        // one unit.
        if (c.wantUpper != kMax) {
            EXPECT_EQ(p.price, c.wantLower) << c.base << " x " << c.factor;
        }
        EXPECT_LT(p.price, kUnit);
    }
    // The currency type comes from the base price and is not forced to gold.
    EXPECT_EQ(Utils::GetPriceConverted(Of(PriceType::P_Gem, 3), 2.0).type, PriceType::P_Gem);
}

TEST(AddGoldTest, CarriesAndSaturates) {
    // The sum reaches 10^16 and carries at once, where CalculateUserGold would leave it in the
    // lower word.
    std::uint64_t lower = kUnit - 1, upper = 0;
    Utils::AddGold(lower, upper, 1, 0);
    EXPECT_EQ(lower, 0u);
    EXPECT_EQ(upper, 1u);
    lower = 5;
    upper = kMax - 1;
    // The carried unit and the 3 added would pass kMax, so the upper word stops there; the lower
    // word still loses the carried unit and returns to 5.
    Utils::AddGold(lower, upper, kUnit, 3);
    EXPECT_EQ(upper, kMax);
    EXPECT_EQ(lower, 5u);
}

}  // namespace
}  // namespace pallamore::testing
