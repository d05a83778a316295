/*
 * Checks the life of an active skill: it runs, cools down, and has its cooldown restored after a
 * restart from a stored time stamp. The manager asks a date-time service for the current time,
 * here a local HTTP server that each test scripts, and falls back on the device clock if no usable
 * answer comes. Replies arrive in real time while skills count down in game time, so the helpers
 * keep the two apart: WaitFor polls with frames of no length, Run moves game time. No skill is
 * ready until the first check of the time has finished.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/managers/active_skill_manager.hpp"
#include "core/managers/date_time_service.hpp"
#include "tests/core/managers/rules_test_base.hpp"
#include "tests/platform/support/local_http_server.hpp"

namespace pallamore::testing {
namespace {

constexpr const char* kPath = "/adhoc/info/datetime/";

// Records skill starts and ends in one list, so that their order can be checked too. It registers
// itself as the listener when constructed and puts the earlier one back when destroyed.
class RecordingWorld final : public SkillListener {
  public:
    RecordingWorld() { mPrevious = SetSkillListener(this); }
    ~RecordingWorld() override { SetSkillListener(mPrevious); }
    void SkillActivated(std::uint32_t u) override { log.push_back("on " + std::to_string(u)); }
    void SkillDeactivated(std::uint32_t u) override { log.push_back("off " + std::to_string(u)); }
    std::vector<std::string> log;

  private:
    SkillListener* mPrevious = nullptr;
};

class ActiveSkillTest : public RulesTest {
  public:
    void SetUp() override {
        RulesTest::SetUp();
        // The server's port is known only at run time, so the host is put together here.
        DateTimeServiceSettings::Get().host = "127.0.0.1:" + std::to_string(mServer.Port());
        DateTimeServiceSettings::Get().timeoutMs = 2000;
        MsgUserSkill owned;
        owned.uid = uid::kSkill2;
        owned.lev = 1;
        User().skills = {owned};
        // The lists run parallel to the active skills: index 0 belongs to kSkill2 and index 1 to
        // kSkill3. An empty stamp with a remainder of 0 means that no cooldown is pending.
        User().skill_used_times = {"", ""};
        User().skill_cooltime_remains = {0.0f, 0.0f};
        // The service answers the device's time unless a test says otherwise.
        ServeTime("2026-12-25 10:00:00");
    }
    // The settings are shared by the whole process; without the reset later tests would ask for
    // the port of a server that is gone.
    void TearDown() override { DateTimeServiceSettings::Reset(); }

    void ServeTime(const std::string& text) { mServer.Serve(kPath, "{\"now\": \"" + text + "\"}"); }
    const MsgSkill& Skill(std::uint32_t u) { return *GameDataManager::instance().GetSkill(u); }
    // Makes the manager and waits (real time, frames of no game time) for the first check.
    void Start() {
        auto& object = engine::GameObject::Create("Managers");
        mSkills = &object.AddComponent<ActiveSkillManager>();
        mSkills->SetUserDataManager(mManager.get());
        mScene.Step(0.0);
        EXPECT_FALSE(mSkills->IsSkillReady(Skill(uid::kSkill2))) << "not ready before the check";
        WaitFor([&] { return mSkills->CooltimeChecked(); });
    }
    // Gives up after 2000 rounds of at least 5 ms, about ten seconds, which is well above the
    // request timeout of 2000 ms. ASSERT_TRUE returns from the function it stands in, so this
    // helper has to return void.
    void WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            mScene.Step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done());
    }
    void Run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
        // number does not lose one: 9.9 s gives 99 frames of 0.1 s.
        for (int i = 0; i < static_cast<int>(seconds * 10.0 + 0.5); ++i)
            mScene.Step(0.1);
    }

    test::LocalHttpServer mServer;
    RecordingWorld mWorldEvents;
    ActiveSkillManager* mSkills = nullptr;
};

TEST_F(ActiveSkillTest, UseRunsThenCoolsDownOnGameTime) {
    Start();
    const MsgSkill& skill = Skill(uid::kSkill2);
    ASSERT_TRUE(mSkills->IsSkillReady(skill));
    EXPECT_FALSE(mSkills->IsSkillReady(Skill(uid::kSkill3))) << "not owned";
    EXPECT_EQ(mSkills->GetRemainingCoolTimeRatio(Skill(uid::kSkill3)), 1.0f);

    mSkills->UseSkill(skill, false);
    EXPECT_TRUE(mSkills->IsSkillActive(skill));
    // The stored remainder covers the 10 s the skill runs and the 60 s it cools down after that,
    // counted together from the moment of use.
    EXPECT_EQ(User().skill_cooltime_remains[0], 70.0f);
    EXPECT_EQ(mWorldEvents.log, (std::vector<std::string>{"on 4002"}));
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().back().id, "use_skill");
    // The second argument of UseSkill ends up in the event as the text "True" or "False".
    EXPECT_EQ(Events().back().pairs[1], (std::pair<std::string, std::string>{"use_dia", "False"}));
    // The skill starts at once, but its stamp is waited for, because the time comes from the
    // service.
    WaitFor([&] { return !User().skill_used_times[0].empty(); });
    EXPECT_EQ(User().skill_used_times[0], "2026-12-25 10:00:00");

    const std::size_t events = Events().size();
    mSkills->UseSkill(skill, true);  // running: nothing at all
    EXPECT_EQ(Events().size(), events);

    // Just short of the 10 s the skill runs. The frames after the pause take it a little past that
    // point.
    Run(9.9);
    EXPECT_TRUE(mSkills->IsSkillActive(skill));
    engine::Time::SetTimeScale(0.0f);  // a pausing dialog stops both count-downs
    Run(100.0);
    engine::Time::SetTimeScale(1.0f);
    mScene.Step(0.1);  // the scale takes effect from the next frame
    Run(0.2);
    EXPECT_FALSE(mSkills->IsSkillActive(skill));
    EXPECT_EQ(mWorldEvents.log.back(), "off 4002");
    EXPECT_FALSE(mSkills->IsSkillReady(skill));
    // About 69 s of the 70 s since the use have now passed; the second after that completes them.
    Run(59.0);
    EXPECT_FALSE(mSkills->IsSkillReady(skill));
    Run(1.0);
    EXPECT_TRUE(mSkills->IsSkillReady(skill));
    EXPECT_EQ(mUi.blinks.back(), true);

    mSkills->UseSkill(skill, true);
    EXPECT_EQ(Events().back().pairs[1], (std::pair<std::string, std::string>{"use_dia", "True"}));
}

// The cooldown restored from the stamp, against the service's time or the device clock.
TEST_F(ActiveSkillTest, RestartRestoresTheCooldownFromTheStamp) {
    struct Case {
        const char* name;
        std::function<void(ActiveSkillTest&)> serve;
        float remaining;
    };
    // The stamp is 09:59:40, the device clock shows 10:00:00 and the full cooldown is 60 s. By the
    // device clock 20 s have passed and 40 remain; by a service at 10:00:30 it is 50 s and 10
    // remain. The replies that cannot be used carry 10:00:30 where they carry a time, so a result
    // of 40 shows they were ignored. With a present time before the stamp, the full 60 s apply.
    const std::vector<Case> cases = {
        {"service agrees", [](ActiveSkillTest& t) { t.ServeTime("2026-12-25 10:00:00"); }, 40.0f},
        {"service 30 s ahead", [](ActiveSkillTest& t) { t.ServeTime("2026-12-25 10:00:30"); },
         10.0f},
        {"error reply",
         [](ActiveSkillTest& t) {
             t.mServer.Serve(kPath, "{\"now\":\"2026-12-25 10:00:30\"}", 500);
         },
         40.0f},
        {"clock set back an hour since the use",
         [](ActiveSkillTest& t) { t.ServeTime("2026-12-25 09:00:00"); }, 60.0f},
        {"not JSON", [](ActiveSkillTest& t) { t.mServer.Serve(kPath, "<html>"); }, 40.0f},
        {"no now key", [](ActiveSkillTest& t) { t.mServer.Serve(kPath, "{\"time\": 1}"); }, 40.0f},
        {"slow reply",
         [](ActiveSkillTest& t) {
             DateTimeServiceSettings::Get().timeoutMs = 200;
             test::ScriptedResponse slow;
             slow.body = "{\"now\":\"2026-12-25 10:00:30\"}";
             // The delay of 3 s is far longer than the 200 ms allowed, so the request times out
             // before the body arrives.
             slow.delay = std::chrono::milliseconds(3000);
             t.mServer.Script(kPath, {slow});
         },
         40.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve(*this);
        User().skill_used_times = {"2026-12-25 09:59:40", ""};
        // The 50 is not what the count-down resumes from: the results follow from the stamp and
        // the full cooldown. It marks that a cooldown was pending.
        User().skill_cooltime_remains = {50.0f, 0.0f};
        Start();
        EXPECT_FALSE(mSkills->IsSkillActive(Skill(uid::kSkill2)))
            << "a running skill is not restored";
        EXPECT_FLOAT_EQ(mSkills->RemainingCooltime(uid::kSkill2), c.remaining);
        EXPECT_FLOAT_EQ(User().skill_cooltime_remains[0], c.remaining);
        EXPECT_EQ(mSkills->RemainingCooltime(uid::kSkill3), 0.0f);
        // Each case needs a manager that starts from scratch, so the old one goes first. Its
        // timeout is put back too, since one case lowers it.
        mSkills->Owner().Destroy();
        mScene.Step(0.0);
        DateTimeServiceSettings::Get().timeoutMs = 2000;
    }
}

TEST_F(ActiveSkillTest, StampEdgeCases) {
    struct Case {
        const char* stamp;
        float remain;
        float expected;
        const char* storedAfter;
    };
    // A stored remainder of 0 ends the matter before the stamp counts, and the stamp stays as it
    // is. Otherwise a stamp that is unreadable or older than the 60 s cooldown is cleared:
    // 09:58:00 lies 120 s back. A stamp in the future is replaced by the present time and the
    // cooldown starts in full at 60 s, not at the stored 30.
    const std::vector<Case> cases = {
        {"2026-12-25 09:59:40", 0.0f, 0.0f, "2026-12-25 09:59:40"},    // no pending cooldown
        {"", 30.0f, 0.0f, ""},                                         // no stamp
        {"25/12/2026 09:59", 30.0f, 0.0f, ""},                         // unreadable: as none
        {"2026-12-25 09:58:00", 30.0f, 0.0f, ""},                      // over: stamp cleared
        {"2026-12-25 11:00:00", 30.0f, 60.0f, "2026-12-25 10:00:00"},  // ahead: used just now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        // The other skill has a good stamp 20 s old in each case, so its 40 s show that trouble
        // with the first entry does not stop the second from being restored.
        User().skill_used_times = {c.stamp, "2026-12-25 09:59:40"};
        User().skill_cooltime_remains = {c.remain, 50.0f};
        Start();
        EXPECT_EQ(mSkills->RemainingCooltime(uid::kSkill2), c.expected);
        EXPECT_EQ(User().skill_used_times[0], c.storedAfter);
        EXPECT_FLOAT_EQ(mSkills->RemainingCooltime(uid::kSkill3), 40.0f);
        Run(1.0);  // the count-down runs also after an unreadable stamp
        EXPECT_NEAR(mSkills->RemainingCooltime(uid::kSkill3), 39.0f, 1e-3f);
        mSkills->Owner().Destroy();
        mScene.Step(0.0);
    }
}

// A user record may hold fewer entries than there are active skills. The lists have to be filled
// up before a skill is used, because the use writes to them by index.
TEST_F(ActiveSkillTest, ShortRecordListsAreExtended) {
    User().skill_used_times.clear();
    User().skill_cooltime_remains.clear();
    Start();
    EXPECT_EQ(User().skill_used_times.size(), 2u);
    EXPECT_TRUE(mSkills->IsSkillReady(Skill(uid::kSkill2)));
    mSkills->UseSkill(Skill(uid::kSkill2), false);
    EXPECT_EQ(User().skill_cooltime_remains[0], 70.0f);
}

TEST_F(ActiveSkillTest, OnlyTheFirstSkillOfATypeDecides) {
    // Gives both active skills the same type, while the user owns just the later one, kSkill3.
    ReloadData([](MsgGameData& doc) {
        for (auto& s : doc.skills)
            if (s.isActive)
                s.type = SkillType::Price_Up;
    });
    MsgUserSkill second;
    second.uid = uid::kSkill3;
    second.lev = 1;
    User().skills = {second};
    Start();
    mSkills->UseSkill(Skill(uid::kSkill3), false);
    EXPECT_TRUE(mSkills->IsSkillActive(Skill(uid::kSkill3)));
    // The question is answered by the first skill of the type in the table, kSkill2, which is not
    // running. That kSkill3 runs with the same type does not count.
    EXPECT_FALSE(mSkills->IsPriceUpActive());
    EXPECT_FALSE(mSkills->IsGuestUpActive());
}

TEST(DateTimeService, RequestAndReplyForms) {
    // The offset is in seconds, 32400 for nine hours. It may be negative, and a fraction is
    // written only if there is one.
    EXPECT_EQ(DateTimeRequestUrl("h:1", 32400.0),
              "http://h:1/adhoc/info/datetime/?tz_offset=32400");
    EXPECT_EQ(DateTimeRequestUrl("h", -18000.0), "http://h/adhoc/info/datetime/?tz_offset=-18000");
    EXPECT_EQ(DateTimeRequestUrl("h", 19800.5), "http://h/adhoc/info/datetime/?tz_offset=19800.5");
    EXPECT_EQ(ParseDateTimeReply("{\"now\":\"2026-01-02 03:04:05\"}")->ToText(),
              "2026-01-02 03:04:05");
    // A reply counts only if it is a JSON object whose "now" reads as a time. Other types, other
    // text and a number far out of range give an empty result instead of an exception.
    EXPECT_FALSE(ParseDateTimeReply("[1]"));
    EXPECT_FALSE(ParseDateTimeReply("{\"now\": true}"));
    EXPECT_FALSE(ParseDateTimeReply("{\"now\": \"soon\"}"));
    EXPECT_FALSE(ParseDateTimeReply("{\"now\": 1e300}"));
}

}  // namespace
}  // namespace pallamore::testing
