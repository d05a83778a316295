// The advert manager through the SDK double: the banner, every order of rewarded-video events
// the SDK can report, events from the SDK's own thread, and the desktop's unavailable answers.
#include "online/ads/ad_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "online/ads/advert_port.hpp"
#include "online/ads/video_ad_manager.hpp"
#include "tests/online/ads/fake_mobile_ads.hpp"

namespace pallamore {
namespace {

using testing::FakeMobileAds;
using testing::FakeRewardedAd;
using Unit = AdManager::AdUnitType;

// Drives AdManager frame by frame against a FakeMobileAds installed before the first Instance()
// call. A test makes a request, fires the SDK's callbacks by hand and then steps the world,
// because the manager acts on them only in a later frame; checks on both sides of Frame() pin that
// boundary. Show() routes rewards, closings and errors into the fixture's vectors, while the
// double's counters and load list tell what the manager asked of the SDK. Two plain tests work
// without the double: one for the desktop, one for VideoAdManager.
struct Closed {
    Unit unit;
    bool rewarded;
    friend bool operator==(const Closed&, const Closed&) = default;
};

class AdManagerTest : public ::testing::Test {
  protected:
    // The unit ids and the SDK must be in place before Instance(), since the manager initializes
    // the SDK without any further call. The world exists by then as a fixture member, which the
    // manager's game object needs.
    void SetUp() override {
        AdUnitSettings::Get().bannerUnit = "unit-banner";
        AdUnitSettings::Get().rewardedUnit = "unit-rewarded";
        AdManager::InstallSdk(mSdk);
        mAds = &AdManager::Instance();
    }
    // The installed SDK and the unit settings are global, so both are put back for the next test.
    // This runs before the fixture's members are destroyed, so mWorld and mSdk still exist here.
    void TearDown() override {
        AdManager::InstallSdk(nullptr);
        AdUnitSettings::Reset();
    }
    // One step of a thirtieth of a second; callbacks fired by the double take effect in here.
    void Frame() { mWorld.Step(1.0 / 30); }

    // Shows a video with callbacks that record into this fixture.
    void Show() {
        mAds->ShowRewardVideo(
            [this](Unit unit, const std::string& type) {
                // The fake ad passes "coins" unless the test names another type.
                rewards.push_back(type);
                (void)unit;
            },
            [this](Unit unit, bool rewarded) {
                closed.push_back({unit, rewarded});
            },
            [this](const std::string& error) { errors.push_back(error); });
    }
    // Loads an ad (cache, SDK completion, the frame that takes it over).
    std::shared_ptr<FakeRewardedAd> Cached() {
        mAds->CacheRewardVideo();
        // CompleteLoad answers the newest entry in the double's load list, so the request must
        // come first; with an empty list its at() would throw.
        auto ad = mSdk->CompleteLoad();
        Frame();
        return ad;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    engine::World mWorld;
    // gtest builds a new fixture for each test, so the counters and the load list start empty.
    std::shared_ptr<FakeMobileAds> mSdk = std::make_shared<FakeMobileAds>();
    // Borrowed from the singleton in SetUp; the fixture does not own it.
    AdManager* mAds = nullptr;
    std::vector<std::string> rewards;
    std::vector<Closed> closed;
    std::vector<std::string> errors;
};

TEST_F(AdManagerTest, InitializesTheSdkOnceAndNamesTheUnits) {
    EXPECT_EQ(mSdk->initializeCount, 1);
    EXPECT_TRUE(mAds->IsStatusOn(AdManager::AdInit));
    EXPECT_EQ(&AdManager::Instance(), mAds);
    // A repeated Init() must not reach the SDK again: the count stays at 1.
    mAds->Init();
    EXPECT_EQ(mSdk->initializeCount, 1);
    EXPECT_EQ(mAds->Owner().Name(), "AdManager(Singleton)");

    EXPECT_EQ(mAds->GetAdUnitId(Unit::Banner), "unit-banner");
    EXPECT_EQ(mAds->GetAdUnitId(Unit::Rewarded), "unit-rewarded");
    // SetUp configures no interstitial unit; the lookup then yields an empty id instead of the
    // error id that None gets.
    EXPECT_EQ(mAds->GetAdUnitId(Unit::Interstitial), "");
    EXPECT_EQ(mAds->GetAdUnitId(Unit::TestReward), "test-rewarded");
    engine::ScopedLogCapture log;
    EXPECT_EQ(mAds->GetAdUnitId(Unit::None), "unexpected_id");
    // ASSERT stops the test here, because back() on an empty record list is undefined.
    ASSERT_FALSE(log.Records().empty());
    EXPECT_EQ(log.Records().back().line, "####> ID error!! : unexpected_id / None");
}

TEST_F(AdManagerTest, StatusBitsIgnoreZero) {
    mAds->AddAdStatus(0);
    mAds->AddAdStatus(AdManager::RequestShow);
    // A mask of several bits counts as on when one of them is set: RewardedClose was not added,
    // yet the result is true.
    EXPECT_TRUE(mAds->IsStatusOn(AdManager::RequestShow | AdManager::RewardedClose));
    mAds->RemoveAdStatus(0);
    EXPECT_TRUE(mAds->IsStatusOn(AdManager::RequestShow));
    mAds->RemoveAdStatus(AdManager::RequestShow);
    EXPECT_FALSE(mAds->IsStatusOn(AdManager::RequestShow));
    // Removing one bit leaves the others alone; AdInit dates from the initialization in SetUp.
    EXPECT_TRUE(mAds->IsStatusOn(AdManager::AdInit));
}

TEST_F(AdManagerTest, BannerIsCreatedOnceAndShownAgainLater) {
    std::vector<std::string> bannerErrors;
    mAds->ShowBanner([&](const std::string& e) { bannerErrors.push_back(e); });
    ASSERT_EQ(mSdk->banners.size(), 1u);
    EXPECT_EQ(mSdk->bannerUnits[0], "unit-banner");
    EXPECT_EQ(mSdk->banners[0]->loads, 1);

    std::vector<std::string> laterErrors;
    mAds->ShowBanner([&](const std::string& e) { laterErrors.push_back(e); });
    EXPECT_EQ(mSdk->banners.size(), 1u);
    EXPECT_EQ(mSdk->banners[0]->loads, 1);
    // Over both calls the one view is loaded once and told to show once.
    EXPECT_EQ(mSdk->banners[0]->shows, 1);
    mAds->HideBanner();
    EXPECT_EQ(mSdk->banners[0]->hides, 1);

    // Load failures reach the error callback given last, on the main thread.
    mSdk->banners[0]->events.onLoadFailed(AdError{"no fill"});
    // The SDK's callback has already run, but the manager holds the error back until the next
    // frame.
    EXPECT_TRUE(laterErrors.empty());
    Frame();
    EXPECT_EQ(laterErrors, std::vector<std::string>{"no fill"});
    EXPECT_TRUE(bannerErrors.empty());  // the second ShowBanner replaced the first callback

    mAds->ShowBanner(Unit::TestBanner, false);  // a new view replaces the old one
    ASSERT_EQ(mSdk->banners.size(), 2u);
    // The view itself may be gone by now; its state is shared with the double, so it can still be
    // read.
    EXPECT_TRUE(mSdk->banners[0]->destroyed);
    EXPECT_EQ(mSdk->bannerUnits[1], "test-banner");
}

// One order of the SDK's rewarded events after a show.
struct OrderCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<const char*> events;  // "open", "reward", "close", "fail", "frame"
    // The closings expected, in order; an empty list also means that the ad must still count as
    // showing.
    std::vector<Closed> closed;
    // How many reward callbacks are expected, which can be 0 although the SDK fired a reward.
    std::size_t rewards;
};

// gtest finds this by argument-dependent lookup and prints the name in failures instead of the
// struct's raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from Test.
class AdEventOrder : public AdManagerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdEventOrder, ReportsTheClosingOnceWithTheReward) {
    const OrderCase& c = GetParam();
    auto ad = Cached();
    ASSERT_TRUE(mAds->IsVideoAdReady());
    Show();
    ASSERT_EQ(ad->showCount, 1);
    for (const char* event : c.events) {
        // Copied into a string because == on two char pointers would compare addresses, not text.
        const std::string e = event;
        if (e == "open")
            ad->Opened();
        else if (e == "reward")
            ad->Earned();
        else if (e == "close")
            ad->Closed();
        else if (e == "fail")
            ad->FailedToOpen();
        else if (e == "frame")
            Frame();
    }
    // Two frames, so that a closing reported a second time would also land in the vector and fail
    // the exact comparison.
    Frame();
    Frame();
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(rewards.size(), c.rewards);
    // Still on screen only while no closing was reported.
    EXPECT_EQ(mAds->IsAdShowing(), c.closed.empty());
    EXPECT_FALSE(mAds->IsStatusOn(AdManager::RewardedClose));
    // After every showing the next ad is requested and the shown one is gone.
    if (!c.closed.empty()) {
        // One load came from Cached(), the second from the manager itself after the closing.
        EXPECT_EQ(mSdk->loads.size(), 2u);
        EXPECT_TRUE(ad->destroyed);
    }
}

// The frame decides whether a late reward counts. With "open", "close", "reward" the next frame
// sees both events and reports true with 1 reward. With a frame between "close" and "reward",
// false has already been reported, so the reward is dropped and the count stays 0.
INSTANTIATE_TEST_SUITE_P(
    Table, AdEventOrder,
    ::testing::Values(
        OrderCase{"OpenRewardClose",
                  {"open", "frame", "reward", "frame", "close"},
                  {{Unit::Rewarded, true}},
                  1},
        OrderCase{"OpenCloseEarly", {"open", "frame", "close"}, {{Unit::Rewarded, false}}, 0},
        OrderCase{"RewardWithoutOpen", {"reward", "close"}, {{Unit::Rewarded, true}}, 1},
        OrderCase{"CloseThenRewardBeforeTheFrame",
                  {"open", "close", "reward"},
                  {{Unit::Rewarded, true}},
                  1},
        OrderCase{"RewardAfterTheClosingWasReported",
                  {"open", "close", "frame", "reward"},
                  {{Unit::Rewarded, false}},
                  0},
        OrderCase{"FailToOpen", {"fail"}, {{Unit::Rewarded, false}}, 0},
        OrderCase{"FailAfterOpen", {"open", "fail"}, {{Unit::Rewarded, false}}, 0},
        OrderCase{"CloseThenStrayFail", {"open", "close", "fail"}, {{Unit::Rewarded, false}}, 0},
        OrderCase{"DoubleClose", {"open", "close", "frame", "close"}, {{Unit::Rewarded, false}}, 0},
        OrderCase{"OpenOnly", {"open"}, {}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdManagerTest, ClosedCallbackComesInTheFrameAfterTheClosedEvent) {
    auto ad = Cached();
    Show();
    ad->Opened();
    ad->Earned();
    Frame();
    // Earning the reward does not end the showing; only the closing does.
    EXPECT_TRUE(mAds->IsAdShowing());
    EXPECT_EQ(rewards.size(), 1u);
    ad->Closed();
    EXPECT_TRUE(closed.empty());
    Frame();
    EXPECT_EQ(closed, (std::vector<Closed>{{Unit::Rewarded, true}}));
    // The next ad was requested before the callback ran, and nothing is ready until it loads.
    EXPECT_EQ(mSdk->loads.size(), 2u);
    EXPECT_FALSE(mAds->IsVideoAdReady());
}

TEST_F(AdManagerTest, FailedOpenDoesNotReportTheEarlierShowingsReward) {
    auto first = Cached();
    Show();
    first->Opened();
    first->Earned();
    first->Closed();
    Frame();
    ASSERT_EQ(closed, (std::vector<Closed>{{Unit::Rewarded, true}}));

    // No CacheRewardVideo() is needed: this completes the load the manager requested after the
    // first closing.
    auto second = mSdk->CompleteLoad();
    Frame();
    Show();
    second->FailedToOpen();
    Frame();
    // The second entry must be false: the reward flag belongs to one showing and may not carry
    // over from the first.
    EXPECT_EQ(closed, (std::vector<Closed>{{Unit::Rewarded, true}, {Unit::Rewarded, false}}));
    // One load from Cached(), one after the first closing and one after the failed opening.
    EXPECT_EQ(mSdk->loads.size(), 3u);
}

TEST_F(AdManagerTest, ShowWithoutAnAdWaitsForTheLoadAndShowsIt) {
    Show();
    EXPECT_TRUE(mAds->IsStatusOn(AdManager::RequestShow));
    ASSERT_EQ(mSdk->loads.size(), 1u);
    EXPECT_EQ(mSdk->loads[0].unitId, "unit-rewarded");
    // A frame without an answer from the SDK neither ends the request nor calls back.
    Frame();
    EXPECT_TRUE(closed.empty());

    auto ad = mSdk->CompleteLoad();
    Frame();
    EXPECT_EQ(ad->showCount, 1);
    EXPECT_FALSE(mAds->IsStatusOn(AdManager::RequestShow));
    ad->Opened();
    ad->Closed();
    Frame();
    EXPECT_EQ(closed, (std::vector<Closed>{{Unit::Rewarded, false}}));
}

TEST_F(AdManagerTest, FailedLoadOfARequestedShowingEndsItWithTheError) {
    Show();
    mSdk->FailLoad("no fill");
    Frame();
    EXPECT_EQ(errors, (std::vector<std::string>{"no fill"}));
    // Were this bit left on, the ad loaded below would be shown without a new request.
    EXPECT_FALSE(mAds->IsStatusOn(AdManager::RequestShow));
    EXPECT_FALSE(mAds->IsVideoAdReady());

    // A later cache loads quietly: nothing appears unasked.
    auto ad = Cached();
    EXPECT_EQ(ad->showCount, 0);
    EXPECT_TRUE(mAds->IsVideoAdReady());
    EXPECT_TRUE(closed.empty());
}

TEST_F(AdManagerTest, FailedCacheIsOnlyLogged) {
    mAds->CacheRewardVideo();
    // No showing is waiting for this load, so its failure has nobody to report to.
    mSdk->FailLoad();
    Frame();
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(mAds->IsVideoAdReady());
}

TEST_F(AdManagerTest, SecondShowReplacesTheCallbacks) {
    auto ad = Cached();
    Show();
    ad->Opened();
    // A reward adds 10 and a closing 1, so 11 means exactly one of each; a doubled closing would
    // give 12.
    int newest = 0;
    mAds->ShowRewardVideo([&](Unit, const std::string&) { newest += 10; },
                          [&](Unit, bool) { newest += 1; }, [](const std::string&) {});
    ad->Earned();
    ad->Closed();
    Frame();
    EXPECT_EQ(newest, 11);
    EXPECT_TRUE(rewards.empty());
    EXPECT_TRUE(closed.empty());
}

TEST_F(AdManagerTest, StaleLoadCompletionsAreDropped) {
    mAds->CacheRewardVideo();
    mAds->CacheRewardVideo();
    // Answers the first request after the second has replaced it. The late ad is destroyed rather
    // than kept, and readiness waits for load 1.
    auto stale = mSdk->CompleteLoad(0);
    Frame();
    EXPECT_FALSE(mAds->IsVideoAdReady());
    EXPECT_TRUE(stale->destroyed);
    auto fresh = mSdk->CompleteLoad(1);
    Frame();
    EXPECT_TRUE(mAds->IsVideoAdReady());
    EXPECT_FALSE(fresh->destroyed);
}

TEST_F(AdManagerTest, ResetDelegateSilencesTheShowing) {
    auto ad = Cached();
    Show();
    mAds->ResetDelegate();
    ad->Earned();
    ad->Closed();
    Frame();
    EXPECT_TRUE(rewards.empty());
    EXPECT_TRUE(closed.empty());
    // Only the callbacks are silenced: the closing is still handled and the next ad requested.
    EXPECT_EQ(mSdk->loads.size(), 2u);
}

TEST_F(AdManagerTest, EventsFromTheSdkThreadRunOnTheMainThread) {
    auto ad = Cached();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> seen;
    mAds->ShowRewardVideo(
        [&](Unit, const std::string&) { seen.push_back(std::this_thread::get_id()); },
        [&](Unit unit, bool rewarded) {
            seen.push_back(std::this_thread::get_id());
            closed.push_back({unit, rewarded});
        },
        [](const std::string&) {});
    // The thread holds its own reference to the ad. It is joined before the next frame, so the
    // test reads the results without a lock.
    std::thread sdkThread([ad] {
        ad->Opened();
        ad->Earned();
        ad->Clicked();
        ad->Paid();
        ad->Closed();
    });
    sdkThread.join();
    EXPECT_FALSE(mAds->IsAdShowing());  // nothing happened off the main thread
    Frame();
    Frame();
    EXPECT_EQ(closed, (std::vector<Closed>{{Unit::Rewarded, true}}));
    // Two entries, for reward and closing; the click and paid events reach neither callback.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], mainThread);
    EXPECT_EQ(seen[1], mainThread);
}

TEST(AdManagerDesktop, NoVideoEverBecomesReadyAndAShowingEndsWithTheReason) {
    engine::World world;
    AdManager::InstallSdk(nullptr);
    AdManager& ads = AdManager::Instance();
    ads.ShowBanner([](const std::string&) {});
    EXPECT_TRUE(ads.HasBanner());
    ads.CacheRewardVideo();
    world.Step(1.0 / 30);
    EXPECT_FALSE(ads.IsVideoAdReady());

    std::vector<std::string> errors;
    int closedCalls = 0;
    ads.ShowRewardVideo([](Unit, const std::string&) {}, [&](Unit, bool) { ++closedCalls; },
                        [&](const std::string& e) { errors.push_back(e); });
    world.Step(1.0 / 30);
    EXPECT_EQ(errors, (std::vector<std::string>{kAdsUnavailable}));
    // A showing that never started ends through the error callback alone, without a closing.
    EXPECT_EQ(closedCalls, 0);
    EXPECT_FALSE(ads.IsAdShowing());
}

TEST(VideoAdManagerTest, KeepsTheFirstInstanceAndReportsCompletionOnTheMainThread) {
    engine::World world;
    auto& first = engine::GameObject::Create("Video").AddComponent<VideoAdManager>();
    auto& secondObject = engine::GameObject::Create("Video2");
    secondObject.AddComponent<VideoAdManager>();
    world.Step(1.0 / 30);
    EXPECT_EQ(VideoAdManager::instance, &first);
    EXPECT_FALSE(first.IsVideoAdReady());
    EXPECT_FALSE(first.IsAdvertisementShowing());

    std::vector<bool> results;
    first.OnVideoResult = [&](bool completed) { results.push_back(completed); };
    // A stopped time scale stands for a paused game: the result must still arrive, and its
    // delivery sets the scale back to 1.
    engine::Time::SetTimeScale(0.0f);
    std::thread sdkThread([&first] { first.OnShowComplete("unit", true); });
    sdkThread.join();
    EXPECT_TRUE(results.empty());
    world.Step(1.0 / 30);
    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

TEST_F(AdManagerTest, InterfacePortDrivesTheManager) {
    std::shared_ptr<AdvertPort> port = MakeAdManagerAdvertPort();
    EXPECT_FALSE(port->IsVideoAdReady());
    port->CacheRewardVideo();
    // The port works on the same singleton as the fixture, so its request lands in mSdk.
    auto ad = mSdk->CompleteLoad();
    Frame();
    EXPECT_TRUE(port->IsVideoAdReady());

    std::vector<std::string> seen;
    AdvertPort::RewardVideoCallbacks callbacks;
    // The port hands out the unit as its name, "Rewarded", not as the enum value or the configured
    // id.
    callbacks.onRewarded = [&](const std::string& unit, const std::string& type) {
        seen.push_back(unit + ":" + type);
    };
    callbacks.onClosed = [&](const std::string& unit, bool rewarded) {
        seen.push_back(unit + (rewarded ? ":rewarded" : ":skipped"));
    };
    port->ShowRewardVideo(std::move(callbacks));
    ad->Opened();
    Frame();
    EXPECT_TRUE(port->IsShowingRewardVideo());
    ad->Earned("gems");
    ad->Closed();
    Frame();
    // Both events fell into one frame, and the reward must still be reported before the closing.
    EXPECT_EQ(seen, (std::vector<std::string>{"Rewarded:gems", "Rewarded:rewarded"}));
    EXPECT_FALSE(port->IsShowingRewardVideo());
    EXPECT_EQ(port->NetworkName(), "mobile_ads");

    port->ShowBanner([](const std::string&) {});
    EXPECT_EQ(mSdk->banners.size(), 1u);
}

}  // namespace
}  // namespace pallamore
