// The analytics web log: event forms, the desktop JSON-lines file, "tts" on pause, and the phone
// path through the native plugin.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/native/device_id.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/properties/web_log_sink.hpp"
#include "tests/platform/support/recording_native_bridge.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using test::RecordingNativeBridge;

class WebLogTest : public ::testing::Test {
  protected:
    // The attached function outlives a single test, so it is cleared here; otherwise its common
    // pairs would show up in the events of later tests.
    void TearDown() override { KobalGameWebLog::FuncToAttachLog({}); }
    ScopedWebLogCapture mCapture;
};

// Items 0 and 1 form the first pair, 2 and 3 the next. A repeated key overwrites the value in its
// first place: a=1, b=2, a=3 becomes a=3, b=2. A pair with a null on either side is dropped whole,
// without shifting the pairs after it.
TEST_F(WebLogTest, ListFormBuildsPairsByTwos) {
    struct Case {
        const char* name;
        std::vector<WebLogText> list;
        Pairs expected;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"odd last item dropped", {"a", "1", "lone"}, {{"a", "1"}}},
        {"repeated key keeps last value", {"a", "1", "a", "2"}, {{"a", "2"}}},
        {"first place kept", {"a", "1", "b", "2", "a", "3"}, {{"a", "3"}, {"b", "2"}}},
        {"empty list", {}, {}},
        {"null key dropped", {none, "1", "b", "2"}, {{"b", "2"}}},
        {"null value dropped", {"a", none, "b", "2"}, {{"b", "2"}}},
    };
    for (const Case& c : cases) {
        // The capture lasts for the whole test, so it is emptied for each case. The check for
        // exactly one event also shows that an empty list still sends its event.
        mCapture.Clear();
        KobalGameWebLog::Log(std::string("evt"), c.list);
        const auto events = mCapture.Events();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].eventId, "evt") << c.name;
        EXPECT_EQ(events[0].pairs, c.expected) << c.name;
    }
}

TEST_F(WebLogTest, NullPairsAreReportedWithoutTheirValuesAndNullIdsSendNothing) {
    engine::ScopedLogCapture log;
    KobalGameWebLog::Log(std::string("evt"), std::vector<WebLogText>{"secret_key", std::nullopt});
    // The warning names the key whose value is null, so the dropped pair can be traced.
    EXPECT_TRUE(log.Contains("null value for key \"secret_key\"", engine::LogLevel::Warning));

    // Removes whatever the call above sent, so that the final check covers only the three calls
    // with a null id, one for each form of Log.
    mCapture.Clear();
    const WebLogMap map{{"a", "1"}};
    KobalGameWebLog::Log(std::nullopt);
    KobalGameWebLog::Log(std::nullopt, std::vector<WebLogText>{"a", "1"});
    KobalGameWebLog::Log(std::nullopt, &map);
    EXPECT_TRUE(mCapture.Events().empty());
}

TEST_F(WebLogTest, CommonPairsComeFirstAndAMissingMapSendsNoPairsAtAll) {
    // The function adds its pair to the map before the event's own pairs, hence lv ahead of uid in
    // the expected result.
    KobalGameWebLog::FuncToAttachLog([](WebLogMap& common) { common.emplace_back("lv", "3"); });
    const WebLogMap map{{"uid", "7"}};
    KobalGameWebLog::Log(std::string("with_map"), &map);
    // A null map differs from leaving the map out: it suppresses even the common pairs, while the
    // id-only form below still sends them.
    KobalGameWebLog::Log(std::string("without_map"), nullptr);
    KobalGameWebLog::Log(std::string("id_only"));
    EXPECT_EQ(mCapture.Events(),
              (std::vector<WebLogEvent>{{"with_map", {{"lv", "3"}, {"uid", "7"}}},
                                        {"without_map", {}},
                                        {"id_only", {{"lv", "3"}}}}));
}

// Uses no WebLogTest fixture, and so no capture, because the events have to reach the file.
TEST(WebLogFile, EventsGoAsJsonLinesToTheDataFolder) {
    const fs::path folder = fs::temp_directory_path() / "pallamore-weblog-file";
    // The folder name is fixed, so lines left by an interrupted run would otherwise be read back
    // as extra events.
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        // The inner block ends this override before the folder is deleted.
        engine::ScopedDataFolder data(folder);
        KobalGameWebLog::Log(std::string("levelup_restaurant"),
                             std::vector<WebLogText>{"uid", "12", "lev", "3"});
        KobalGameWebLog::Log(std::string("tts"), std::vector<WebLogText>{"stime", "4"});
        EXPECT_EQ(JsonLinesWebLogFile::ReadAll(folder / JsonLinesWebLogFile::kFileName),
                  (std::vector<WebLogEvent>{{"levelup_restaurant", {{"uid", "12"}, {"lev", "3"}}},
                                            {"tts", {{"stime", "4"}}}}));
        // The device id is the save password: stable, kept in the data folder, never logged.
        const std::string id = KobalGameWebLog::GetDeviceID();
        EXPECT_EQ(KobalGameWebLog::GetDeviceID(), id);
        // Reading the id directly from the folder shows that it is stored there and not merely
        // remembered by the process.
        EXPECT_EQ(InstallationDeviceIdIn(folder), id);
    }
    fs::remove_all(folder);
}

TEST(WebLogRounding, HalvesGoToTheEvenNeighbour) {
    // Values ending in .5 are exact in binary, so these are true ties: 2.5 goes down to 2 and 3.5
    // up to 4. The others, such as 2.6, go to the nearest whole number.
    const std::pair<float, std::int32_t> cases[] = {{2.5f, 2}, {3.5f, 4}, {0.4f, 0},  {0.5f, 0},
                                                    {1.5f, 2}, {2.6f, 3}, {-0.5f, 0}, {7.0f, 7}};
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(KobalGameWebLog::RoundHalfToEven(seconds), expected) << seconds;
    }
}

TEST_F(WebLogTest, PauseSendsTheRoundedSecondsOfTheStretchAndResumeRestartsIt) {
    engine::World world;
    // Moves the clock off zero, so that a stretch measured from the start of the game would give a
    // wrong length.
    world.Step(0.25);
    KobalGameWebLog::Instance();
    struct Case {
        int quarterSeconds;  // game time of the stretch, in steps of 0.25 s
        std::optional<std::string> stime;
    };
    // Ten steps are 2.5 s, which rounds to 2; fourteen are 3.5 s, which rounds to 4; three are
    // 0.75 s, which rounds to 1. One step is 0.25 s and rounds to 0, and a stretch of 0 sends no
    // event at all.
    const Case cases[] = {{10, "2"}, {14, "4"}, {1, std::nullopt}, {0, std::nullopt}, {3, "1"}};
    for (const Case& c : cases) {
        world.SetPaused(false);  // a resume restarts the stretch and sends nothing
        // Read after the resume, because resuming moves LastTime() to the current game time.
        const float start = KobalGameWebLog::LastTime();
        for (int i = 0; i < c.quarterSeconds; ++i) {
            world.Step(0.25);
        }
        // Exact comparison of floats works here: multiples of 0.25 this small are represented
        // without rounding. It also confirms that the stretch began at the resume.
        ASSERT_EQ(engine::Time::GameTime() - start, 0.25f * static_cast<float>(c.quarterSeconds));
        // Cleared right before the pause, so that only what the pause sends is compared.
        mCapture.Clear();
        world.SetPaused(true);
        const auto events = mCapture.Events();
        if (c.stime) {
            EXPECT_EQ(events, (std::vector<WebLogEvent>{{"tts", {{"stime", *c.stime}}}}))
                << c.quarterSeconds;
        } else {
            EXPECT_TRUE(events.empty()) << c.quarterSeconds;
        }
        // The pause moves the start of the stretch too, even when it sent nothing, so short
        // stretches do not add up.
        EXPECT_EQ(KobalGameWebLog::LastTime(), engine::Time::GameTime());
    }
    mCapture.Clear();
    world.SetPaused(false);
    EXPECT_TRUE(mCapture.Events().empty());
}

TEST(WebLogOnThePhone, EventsAndTheDeviceIdGoThroughThePlugin) {
    engine::ScopedPlatformOverride android(engine::Platform::Android);
    // The test keeps its own pointer to the bridge, to script answers and read the calls after
    // handing it over.
    auto bridge = std::make_shared<RecordingNativeBridge>();
    SetNativeBridge(bridge);
    bridge->Answer("getDeviceID", std::string("device-xyz"));

    // The unpaired "odd" is dropped, leaving one addLogArgs call for uid=5 and then sendLog with
    // the event id. The null id in the next line adds no call, hence two in total.
    KobalGameWebLog::Log(std::string("quest_complete"), std::vector<WebLogText>{"uid", "5", "odd"});
    KobalGameWebLog::Log(std::nullopt);
    // A copy taken before GetDeviceID() is called, so that call is not among the two.
    const auto calls = bridge->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].form, RecordingNativeBridge::Form::Static);
    EXPECT_EQ(calls[0].className, "VyGameWebLog");
    EXPECT_EQ(calls[0].method, "addLogArgs");
    EXPECT_EQ(calls[0].args, (std::vector<NativeArg>{test::TextArg("uid"), test::TextArg("5")}));
    EXPECT_EQ(calls[1].method, "sendLog");
    EXPECT_EQ(calls[1].args, (std::vector<NativeArg>{test::TextArg("quest_complete")}));
    EXPECT_EQ(KobalGameWebLog::GetDeviceID(), "device-xyz");

    // The bridge now throws from sendLog, and Log must let the exception through to its caller.
    bridge->Fail("sendLog");
    EXPECT_THROW(KobalGameWebLog::Log(std::string("x")), NativeCallError);
    // The bridge is set globally, so it is taken out again for the tests that follow.
    SetNativeBridge(nullptr);
}

}  // namespace
}  // namespace pallamore
