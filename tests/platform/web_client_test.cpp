// The HTTP client component against a local scripted server: the retry table, time-outs and the
// two POST forms.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene/world.hpp"
#include "platform/network/kobal_web_client.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/platform/support/local_http_server.hpp"

namespace pallamore {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using test::ScriptedResponse;

struct Reported {
    int calls = 0;
    // Starts at -1 because 0 is a real result: the status reported when every attempt times out.
    std::int32_t status = -1;
    std::optional<std::string> data;
    double gameTime = 0.0;
};

class WebClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests change these settings (the retry table lowers the time-out), so they are reset
        // both before and after each test.
        PlatformSettings::Reset();
        mClient = &engine::GameObject::Create("Client").AddComponent<KobalWebClient>();
    }
    void TearDown() override { PlatformSettings::Reset(); }

    // A report without data leaves mReported.data as it was, so a test that sends a second request
    // has to clear mReported first.
    KobalWebClient::Callback Record() {
        return [this](std::int32_t status, std::optional<HttpBytes> data) {
            ++mReported.calls;
            mReported.status = status;
            if (data) {
                mReported.data = std::string(data->begin(), data->end());
            }
            mReported.gameTime = engine::Time::GameTimeSeconds();
        };
    }
    // Runs 30-fps frames until the callback ran (bounded, so a fault cannot hang the suite).
    void RunUntilReported() {
        // Each pass advances the game clock by 1/30 s but sleeps only 2 ms, so pauses on the game
        // clock pass quickly while the real network still gets time. The bound is 3000 frames: 100
        // s of game time, and at least 6 s of real time.
        for (int i = 0; i < 3000 && mReported.calls == 0; ++i) {
            mWorld.Step(1.0 / 30);
            std::this_thread::sleep_for(2ms);
        }
        // A few more frames: a second report would show up here.
        for (int i = 0; i < 5; ++i) {
            mWorld.Step(1.0 / 30);
        }
    }

    engine::World mWorld;
    KobalWebClient* mClient = nullptr;
    Reported mReported;
    // Declared last and so destroyed first: the server is stopped and its connections joined while
    // the world still exists.
    LocalHttpServer mServer;
};

// One row of the retry table. The last answer of `script` repeats, so a single entry serves every
// attempt. `data` is empty where the client must report no body, even though the server sent one.
struct RetryCase {
    const char* name;
    std::vector<ScriptedResponse> script;
    std::int32_t status;
    std::optional<std::string> data;
    std::size_t attempts;
    double minGameSeconds;  // the pauses between attempts run on the game clock
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class WebClientRetry : public WebClientTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(WebClientRetry, ReportsOnceAfterTheRetryRule) {
    const RetryCase& c = GetParam();
    // Far below the 3000 ms delay of kLate, so each such attempt times out. It is set before the
    // request is started.
    PlatformSettings::Get().httpTimeoutMs = 300;
    mServer.Script("/r", c.script);
    mClient->GET(mServer.Url("/r"), Record());
    RunUntilReported();
    EXPECT_EQ(mReported.calls, 1);
    EXPECT_EQ(mReported.status, c.status);
    EXPECT_EQ(mReported.data, c.data);
    EXPECT_EQ(mServer.CountFor("/r"), c.attempts);
    // Only a lower bound: frames also pass while the real network answers, so the exact game time
    // varies.
    EXPECT_GE(mReported.gameTime, c.minGameSeconds);
    EXPECT_EQ(mClient->PendingCount(), 0u);
}

const ScriptedResponse k503{503, "busy", {}, 0ms, false};
const ScriptedResponse k200{200, "ok", {}, 0ms, false};
const ScriptedResponse kLate{200, "late", {}, 3000ms, false};

// In these rows 404, 503 and time-outs are tried up to three times, while 500 ends the request at
// once. The minimum times fit pauses of 1 s and then 2 s: two attempts need 1.0, three need 1 + 2
// = 3.0. A time-out has no status of its own, so it reports 0, unless an earlier attempt got one:
// 503 followed by two time-outs reports 503.
INSTANTIATE_TEST_SUITE_P(
    Table, WebClientRetry,
    ::testing::Values(
        RetryCase{"FirstAnswerOk", {k200}, 200, "ok", 1, 0.0},
        RetryCase{"CreatedCountsAsOk", {{201, "made", {}, 0ms, false}}, 200, "made", 1, 0.0},
        RetryCase{"TwoBusyThenOk", {k503, k503, k200}, 200, "ok", 3, 3.0},
        RetryCase{"NotFoundThreeTimes", {{404, "no", {}, 0ms, false}}, 404, std::nullopt, 3, 3.0},
        RetryCase{
            "ServerErrorNotRetried", {{500, "boom", {}, 0ms, false}}, 500, std::nullopt, 1, 0.0},
        RetryCase{
            "BusyThenServerError", {k503, {500, "", {}, 0ms, false}}, 500, std::nullopt, 2, 1.0},
        RetryCase{"TimesOutEveryTime", {kLate}, 0, std::nullopt, 3, 3.0},
        RetryCase{
            "BusyThenTimeOutsKeepTheEarlierStatus", {k503, kLate}, 503, std::nullopt, 3, 3.0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WebClientTest, PostsBytesAndFormsAndReportsTheResponseBody) {
    mServer.Serve("/post", "response");
    mClient->POST(mServer.Url("/post"), HttpBytes{'s', 'e', 'n', 't'}, Record());
    RunUntilReported();
    EXPECT_EQ(mReported.status, 200);
    EXPECT_EQ(mReported.data, "response");

    // RunUntilReported() stops waiting once calls is not 0, so without this reset it would not
    // wait for the second report.
    mReported = {};
    mClient->POST(mServer.Url("/post"), KobalWebClient::FormValues{{"user", "a b"}, {"n", "1"}},
                  Record());
    RunUntilReported();
    EXPECT_EQ(mReported.data, "response");

    const auto requests = mServer.RequestsFor("/post");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "sent");
    // The space is sent as %20, not as a plus sign, and the fields keep the order in which they
    // were given.
    EXPECT_EQ(requests[1].body, "user=a%20b&n=1");
}

TEST_F(WebClientTest, RetriedPostsSendTheSameBodyAgain) {
    mServer.Script("/post", {k503, k200});
    mClient->POST(mServer.Url("/post"), HttpBytes{'x'}, Record());
    RunUntilReported();
    EXPECT_EQ(mReported.data, "ok");
    const auto requests = mServer.RequestsFor("/post");
    // The first request got 503 and the second 200; the checks below look at the second, which has
    // to repeat both method and body.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "x");
}

TEST_F(WebClientTest, DestroyingTheClientDropsItsRequestsWithoutReporting) {
    mServer.Script("/slow", {kLate});
    mClient->GET(mServer.Url("/slow"), Record());
    // Makes sure the request is in flight before its owner goes away: the server has recorded it
    // but holds the answer back for 3000 ms.
    ASSERT_TRUE(mServer.WaitForRequests(1, 5000ms));
    mClient->Owner().Destroy();
    // Gives the world frames in which a wrongly kept request could still report.
    for (int i = 0; i < 10; ++i) {
        mWorld.Step(1.0 / 30);
    }
    EXPECT_EQ(mReported.calls, 0);
}

}  // namespace
}  // namespace pallamore
