// The share offer over the game scene with a social-network double: sign-in first, the post,
// the reward once, the retry, cancel and the back key; the quest-complete notice.
#include "interface/prompts/share_dialog.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/gamedata/text_format.hpp"
#include "data/records/quest_records.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

class SocialDouble : public SocialPort {
  public:
    bool IsLoggedIn() const override { return loggedIn; }
    // Neither callback is kept, so a sign-in started here stays unanswered. The test can then look
    // at the offer in that waiting state.
    void Login(std::function<void(bool)> onLoginResult, std::function<void()>) override {
        ++logins;
        (void)onLoginResult;
    }
    void Feed(const std::string& title, const std::string& caption, const std::string& link,
              const std::string& picture, std::function<void(bool)> onResult) override {
        posts.push_back({title, caption, link, picture});
        // Held until the test calls it with true or false. A second post replaces the callback of
        // the first.
        pending = std::move(onResult);
    }
    bool loggedIn = true;
    int logins = 0;
    std::vector<std::vector<std::string>> posts;
    std::function<void(bool)> pending;
};

class ShareTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        OnlinePorts::InstallSocial(social);
        Open(Finished);
        // Other platform events are dropped, so the size of the list counts share outcomes alone.
        mPlatform->onEvent = [this](const std::string& id, const EventPairs& pairs) {
            if (id == "share_facebook") {
                events.push_back(pairs);
            }
        };
        Utils::ShowFacebookShareDialog(ShareType::SKILL, "Share it!", "I learned a skill");
        Frames();
        ASSERT_NE(Share(), nullptr);
    }
    engine::GameObject* Share() { return Dialog("Dialog_Share"); }
    // Shared with the installed port, so the test can still change the sign-in state and read the
    // posts after installing it.
    std::shared_ptr<SocialDouble> social = std::make_shared<SocialDouble>();
    std::vector<EventPairs> events;
};

TEST_F(ShareTest, SuccessfulPostPaysTheRewardOnce) {
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Share/Msg"), "Share it!");
    Shot("dialog_share");
    // Read before the tap because the reward is checked as a difference, not as a fixed total.
    const std::uint64_t gems = Wallet().Gem;
    Tap("UI Root/RootDialog/Dialog_Share/BtnOK");
    ASSERT_EQ(social->posts.size(), 1u);
    // The description given to the offer travels as the post's caption, while "Share it!" is only
    // shown in the dialog. Link and picture come from the keys for the SKILL type.
    EXPECT_EQ(social->posts[0],
              (std::vector<std::string>{StringTable::Get("str.fb.title"), "I learned a skill",
                                        StringTable::Get("str.url.link.2"),
                                        StringTable::Get("str.url.img.2")}));
    EXPECT_TRUE(Active("UI Root/DarkPanel")) << "the loading panel while the post runs";
    // Hidden but not destroyed while the post runs: the object is still found, which lets a failed
    // post bring the same offer back.
    EXPECT_FALSE(Share()->ActiveSelf());
    social->pending(true);
    Frames();
    const auto reward = static_cast<std::uint64_t>(SettingInt("reward_facebook_share"));
    EXPECT_EQ(Wallet().Gem, gems + reward);
    EXPECT_FALSE(Active("UI Root/DarkPanel"));
    EXPECT_EQ(Share(), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (EventPairs{{"result", "Posted"}, {"type", "SKILL"}}));
    engine::GameObject* notice = Dialog("Dialog_Single");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->FindChild("Msg")->GetComponent<engine::Label>()->Text(),
              Utils::FormatText(StringTable::Get("str.msg.fb.succ"), {std::to_string(reward)}));
}

TEST_F(ShareTest, FailedPostOffersARetryWithTheSamePost) {
    Tap("UI Root/RootDialog/Dialog_Share/BtnOK");
    // A failure raises a question dialog; its OK button does not post by itself, it only returns
    // the offer, so a second tap on the share button is needed.
    social->pending(false);
    Frames();
    ASSERT_NE(Dialog("Dialog"), nullptr);
    Tap("UI Root/RootDialog/Dialog/BtnOK");
    Frames();
    ASSERT_NE(Share(), nullptr);
    EXPECT_TRUE(Share()->ActiveSelf()) << "the offer is back";
    Tap("UI Root/RootDialog/Dialog_Share/BtnOK");
    ASSERT_EQ(social->posts.size(), 2u);
    EXPECT_EQ(social->posts[1], social->posts[0]);
    EXPECT_TRUE(events.empty()) << "no event for a failed post";
}

TEST_F(ShareTest, NotSignedInSignsInFirstAndStays) {
    // Changed after the offer is already open, so the sign-in state has to be read at the tap, not
    // when the dialog is built.
    social->loggedIn = false;
    Tap("UI Root/RootDialog/Dialog_Share/BtnOK");
    EXPECT_EQ(social->logins, 1);
    EXPECT_TRUE(social->posts.empty());
    EXPECT_NE(Share(), nullptr);
}

TEST_F(ShareTest, CancelDeclinesWithTheEventAndTheBackKeyClosesSilently) {
    const std::uint64_t gemsAtStart = Wallet().Gem;
    Tap("UI Root/RootDialog/Dialog_Share/BtnCancel");
    Frames();
    EXPECT_EQ(Share(), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (EventPairs{{"result", "Cancelled"}, {"type", "SKILL"}}));
    // Opened only after the first offer is gone, so the lookup finds this one. The event count
    // below stays at the 1 left by the cancel.
    Utils::ShowFacebookShareDialog(ShareType::BUILD, "m", "d");
    Frames();
    Back();
    Frames();
    EXPECT_EQ(Share(), nullptr);
    EXPECT_EQ(events.size(), 1u) << "no event for the back key";
    EXPECT_EQ(Wallet().Gem, gemsAtStart) << "and no reward";
}

// Needs no scene, as the keys depend on the type alone. The types go in pairs: CHEF and SKILL use
// suffix 2, BUILD and REGION 1, RESEARCH and QUEST 3. One key of the two is checked for each type.
TEST(ShareLinks, ByOfferType) {
    EXPECT_EQ(ShareLinkKeysOf(ShareType::CHEF).link, "str.url.link.2");
    EXPECT_EQ(ShareLinkKeysOf(ShareType::SKILL).picture, "str.url.img.2");
    EXPECT_EQ(ShareLinkKeysOf(ShareType::BUILD).link, "str.url.link.1");
    EXPECT_EQ(ShareLinkKeysOf(ShareType::REGION).picture, "str.url.img.1");
    EXPECT_EQ(ShareLinkKeysOf(ShareType::RESEARCH).link, "str.url.link.3");
    EXPECT_EQ(ShareLinkKeysOf(ShareType::QUEST).picture, "str.url.img.3");
}

TEST_F(ShareTest, QuestCompleteNoticeShowsTheQuest) {
    // The fixture has already opened a share offer; declining it first leaves the quest notice
    // alone on the screen.
    Tap("UI Root/RootDialog/Dialog_Share/BtnCancel");
    Frames();
    const MsgQuest& quest = GameDataManager::instance().quests().front();
    ASSERT_NE(Utils::ShowQuestCompleteDialog(quest), nullptr);
    Frames();
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Quest_Complete/Title"),
              StringTable::Get("str.title.quest.complete"));
    // The quest's title is itself a string key, so it is looked up before it is put into the
    // message.
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Quest_Complete/Msg"),
              Utils::FormatText(StringTable::Get("str.msg.quest.complete"),
                                {StringTable::Get(quest.title)}));
    Shot("dialog_quest_complete");
}

}  // namespace
}  // namespace pallamore
