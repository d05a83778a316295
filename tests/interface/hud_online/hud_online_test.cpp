// The HUD's online hooks over the game scene with doubles of the online ports: the cloud check
// and the choice of copies, the age gate before the chat, the advert button, the game-center
// sign-in and the links to the desktop.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/controls.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/prompts/date_picker.hpp"
#include "interface/prompts/select_data.hpp"
#include "online/startup/sign_in_ports.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

class HudOnline : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The swipe hint counts as an open dialog; it showed on an earlier start.
        mPrefs.SetInt("did_show_scroll_tutorial", 1);
    }
    // A cloud copy that earns more than the new player's record: two floors.
    MsgUser RicherCopy() {
        MsgUser copy = User();
        copy.name = "cloud-player";
        copy.stores.push_back(copy.stores.front());
        copy.stores.back().floor = 2;
        copy.stored_gold.push_back(0);
        copy.tutorial_finished = true;
        return copy;
    }
    void Type(std::string_view field, const std::string& text) {
        Path("UI Root/RootDialog/Dialog_DatePicker/" + std::string(field) + "/TextEdit")
            ->GetComponent<engine::TextInput>()
            ->SetValue(text);
    }
    void AnswerBirthDate(int year, int month, int day) {
        ASSERT_NE(Dialog("Dialog_DatePicker"), nullptr);
        Type("InputYear", std::to_string(year));
        Type("InputMonth", std::to_string(month));
        Type("InputDay", std::to_string(day));
        Tap("UI Root/RootDialog/Dialog_DatePicker/BtnOK");
        Frames();
    }
    bool ChatOn() { return KobalGameProperty::Instance().GetBool("chat_activate", false); }
};

TEST_F(HudOnline, CloudCopyReplacesThePlayerOnlyWhenChosenAndConfirmed) {
    cloud->copy = RicherCopy();
    Open();
    Frames(3);
    ASSERT_NE(Dialog("Dialog_SelectData"), nullptr) << "a richer copy is offered";
    EXPECT_FALSE(Active("UI Root/Tutorial")) << "the overlay waits behind the choice";
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    Shot("hud_cloud_choice");
    // The cloud copy, then cancelling the confirmation: the choice comes back, nothing changed.
    Tap("UI Root/RootDialog/Dialog_SelectData/BtnOK");
    Frames();
    ASSERT_NE(Dialog("Dialog"), nullptr);
    Tap("UI Root/RootDialog/Dialog/BtnCancel");
    Frames();
    EXPECT_TRUE(Dialog("Dialog_SelectData")->ActiveSelf());
    EXPECT_NE(User().name.Str(), "cloud-player");
    // The device copy, confirmed: the tutorial goes on, cloud saving starts.
    Tap("UI Root/RootDialog/Dialog_SelectData/BtnCancel");
    Frames();
    Tap("UI Root/RootDialog/Dialog/BtnOK");
    Frames(2);
    EXPECT_EQ(Dialog("Dialog_SelectData"), nullptr);
    EXPECT_NE(User().name.Str(), "cloud-player");
    EXPECT_TRUE(Active("UI Root/Tutorial")) << "the overlay is back";
    EXPECT_TRUE(UserDataManager::instance().CloudEnabled());
    EXPECT_EQ(KobalGameProperty::Instance().GetInt("did_check_cloud_data", 0), 1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(HudOnline, ChosenCloudCopyEndsTheTutorialAndReplacesThePlayer) {
    cloud->copy = RicherCopy();
    Open();
    Frames(3);
    Tap("UI Root/RootDialog/Dialog_SelectData/BtnOK");
    Frames();
    Tap("UI Root/RootDialog/Dialog/BtnOK");
    Frames(3);
    EXPECT_EQ(User().name.Str(), "cloud-player");
    EXPECT_EQ(User().stores.size(), 2u);
    EXPECT_EQ(Overlay(), nullptr) << "the tutorial ended first";
    EXPECT_FALSE(Hud()->mIsTutorialShowing);
    EXPECT_TRUE(UserDataManager::instance().CloudEnabled());
}

TEST_F(HudOnline, EqualCopyOrNoSignInOffersNoChoice) {
    cloud->copy = User();
    Open(Finished);
    Frames(3);
    EXPECT_EQ(Dialog("Dialog_SelectData"), nullptr);
    EXPECT_EQ(KobalGameProperty::Instance().GetInt("did_check_cloud_data", 0), 1);
    EXPECT_TRUE(UserDataManager::instance().CloudEnabled());
}

TEST_F(HudOnline, NotSignedInShowsTheNoticeAtStart) {
    cloud->signedIn = false;
    Open(Finished);
    Frames(3);
    engine::GameObject* notice = Dialog("Dialog_Single");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->FindChild("Msg")->GetComponent<engine::Label>()->Text(),
              StringTable::Get("str.msg.cloud.not.connected.android"));
    EXPECT_FALSE(UserDataManager::instance().CloudEnabled());
}

TEST_F(HudOnline, ChatTurnsOnOnlyForThirteenYearsOfAge) {
    Open(Finished);
    Frames(2);
    // The clock of the fixture says 2026-12-27 10:00; 13 x 365 days back is 2013-12-30.
    Hud()->OnBtnEnableChat();
    Frames();
    AnswerBirthDate(2013, 12, 31);  // a day short of 13 x 365 days
    EXPECT_FALSE(ChatOn());
    engine::GameObject* notice = Dialog("Dialog_Single");
    ASSERT_NE(notice, nullptr) << "the not-eligible notice";
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Single/BtnOK/Txt"), StringTable::Get("str.ok"))
        << "the notice's one button says what it does";
    Shot("hud_chat_not_eligible");
    Tap("UI Root/RootDialog/Dialog_Single/BtnOK");
    Frames(2);
    Hud()->OnBtnEnableChat();
    Frames();
    AnswerBirthDate(2013, 12, 30);
    EXPECT_TRUE(ChatOn());
    EXPECT_EQ(Path("UI Root/TopBar/RootSetting/SettingMenu/BtnChat")
                  ->GetComponent<engine::Sprite>()
                  ->SpriteName(),
              "icn_chatOn");
    // Off again without a question; a cancelled question changes nothing.
    Hud()->OnBtnEnableChat();
    EXPECT_FALSE(ChatOn());
    EXPECT_EQ(Dialog("Dialog_DatePicker"), nullptr);
    Hud()->OnBtnEnableChat();
    Frames();
    Tap("UI Root/RootDialog/Dialog_DatePicker/BtnCancel");
    Frames();
    EXPECT_FALSE(ChatOn());
    EXPECT_EQ(Dialog("Dialog_Single"), nullptr);
}

TEST_F(HudOnline, ReviewAnswerOfTheQuitDialogOpensTheStorePage) {
    Open(Finished);
    Frames(2);
    Back();
    Frames();
    ASSERT_NE(Dialog("Dialog_Select3"), nullptr);
    Tap("UI Root/RootDialog/Dialog_Select3/Btn1");
    Frames();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("market://details?id=", 0), 0u) << opened[0];
    EXPECT_EQ(quits, 1);
}

// The star button's sign-in, however it answers: during the call, in a later frame, or as the
// desktop's own sign-in does (no game services: it fails during the call). One sign-in per
// tap while it runs; when it has ended the button is free again and the cloud is checked anew.
TEST_F(HudOnline, GameCenterButtonSurvivesEveryWayTheSignInAnswers) {
    class CountingSignIn : public SignInPort {
      public:
        explicit CountingSignIn(bool answerAtOnce) : mAtOnce(answerAtOnce) {}
        void LoginGameCenter(std::function<void()> onFinished) override {
            ++calls;
            if (mAtOnce) {
                onFinished();
            } else {
                finish = std::move(onFinished);
            }
        }
        int calls = 0;
        std::function<void()> finish;

      private:
        bool mAtOnce;
    };
    struct Case {
        const char* what;
        std::shared_ptr<CountingSignIn> counted;  // null: the game's own sign-in
    };
    const Case cases[] = {
        {"answered during the call", std::make_shared<CountingSignIn>(true)},
        {"answered in a later frame", std::make_shared<CountingSignIn>(false)},
        {"the desktop's own sign-in", nullptr},
    };
    const std::string button = "UI Root/TopBar/RootGameCenter/BtnGameCenter";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.counted) {
            OnlinePorts::InstallSignIn(c.counted);
        } else {
            OnlinePorts::InstallSignIn(std::make_shared<LoginSignInPort>());
        }
        cloud->signedIn = true;
        Open(Finished);
        Frames(2);
        ASSERT_EQ(Dialog("Dialog"), nullptr);
        // The cloud check after the sign-in finds no cloud: its notice shows that it ran.
        cloud->signedIn = false;
        EXPECT_FALSE(Tap(button).blocked);
        Hud()->OnBtnGameCenter();  // a second tap before the sign-in's next frame
        if (c.counted) {
            EXPECT_EQ(c.counted->calls, 1);
            if (c.counted->finish) {
                EXPECT_TRUE(Hud()->bProcessedLogin);
                c.counted->finish();
            }
        }
        Frames(3);
        EXPECT_FALSE(Hud()->bProcessedLogin);
        ASSERT_NE(Dialog("Dialog_Single"), nullptr) << "the cloud check ran again";
        EXPECT_FALSE(Active("UI Root/TopBar/RootGameCenter/GameCenterMenu"))
            << "not signed in: no game-center menu";
        Tap("UI Root/RootDialog/Dialog_Single/BtnOK");
        Frames(2);
        // Free again: the next tap starts the next sign-in.
        if (c.counted) {
            EXPECT_FALSE(Tap(button).blocked);
            EXPECT_EQ(c.counted->calls, 2);
        }
        mWorld.reset();
    }
}

TEST_F(HudOnline, AdvertButtonShowsWhileAVideoIsReadyAndPaysThroughTheHud) {
    class ReadyAdverts : public AdvertPort {
      public:
        bool IsVideoAdReady() const override { return true; }
        void ShowRewardVideo(RewardVideoCallbacks callbacks) override {
            shown = std::move(callbacks);
        }
        RewardVideoCallbacks shown;
    };
    auto adverts = std::make_shared<ReadyAdverts>();
    OnlinePorts::InstallAdverts(adverts);
    Open(Finished);
    Frames(35);
    EXPECT_TRUE(Active("UI Root/TopBar/BtnAd"));
    const std::uint64_t gems = Wallet().Gem;
    Hud()->OnBtnAd();
    ASSERT_TRUE(adverts->shown.onClosed);
    adverts->shown.onClosed("unit", false);
    Frames();
    EXPECT_EQ(Wallet().Gem, gems);
    ASSERT_NE(Dialog("Dialog_Single"), nullptr) << "the skipped notice";
    EXPECT_FALSE(User().last_video_ad_time.IsNullOrEmpty()) << "the interval starts anyway";
    Frames(35);
    EXPECT_FALSE(Active("UI Root/TopBar/BtnAd")) << "hidden for the interval";
}

}  // namespace
}  // namespace pallamore
