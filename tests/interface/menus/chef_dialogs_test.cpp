// The negotiation and level-up dialogs in the running game scene.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog_levelup.hpp"
#include "interface/dialogs/dialog_nego.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/hud/game_ui.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

// The upper amount comes first. One upper unit is worth 10^16 of the lower ones, as the first
// offer below shows: 1.25 x 10^16 becomes 1 and 2.5 x 10^15.
MsgPrice Gold(std::uint64_t upper, std::uint64_t lower) {
    return ChefDisplay::GoldPrice(upper, lower);
}

// The offer lies on the straight line from minimum to maximum at slider position s: 1000 to 3000
// at 0.25 gives 1000 + 0.25 x 2000 = 1500. Both parts of the amount are compared exactly, so a
// calculation that loses low digits fails.
TEST(NegoOffer, IsWorkedOutOnTheWholeAmount) {
    struct Case {
        MsgPrice min, max;
        float s;
        std::uint64_t upper, lower;
    };
    const Case cases[] = {
        // 5x10^15 to 2x10^16 at the middle: 1.25 upper units.
        {Gold(0, 5'000'000'000'000'000), Gold(2, 0), 0.5f, 1, 2'500'000'000'000'000},
        {Gold(0, 1000), Gold(0, 3000), 0.0f, 0, 1000},
        {Gold(0, 1000), Gold(0, 3000), 1.0f, 0, 3000},
        {Gold(0, 1000), Gold(0, 3000), 0.25f, 0, 1500},
        // A few gold above a thousand upper units: a double keeps none of these digits.
        {Gold(1000, 1), Gold(1000, 3), 0.5f, 1000, 2},
        {Gold(1000, 1), Gold(1000, 3), 1.0f, 1000, 3},
        {Gold(7, 123), Gold(7, 123), 0.7f, 7, 123},
        // Never below the minimum or above the maximum.
        {Gold(3, 9'999'999'999'999'999), Gold(4, 0), 0.999f, 3, 9'999'999'999'999'999},
    };
    for (const Case& c : cases) {
        const MsgPrice offer = Dialog_Nego::OfferAt(c.min, c.max, c.s);
        EXPECT_EQ(offer.price_upper, c.upper) << c.s;
        EXPECT_EQ(offer.price, c.lower) << c.s;
        EXPECT_EQ(offer.type, PriceType::P_Gold);
    }
}

TEST(NegoChance, BonusCertaintyAndThumbs) {
    // With a bonus of 1.25 every offer from a chance of 0.8 on succeeds, even at a draw of 1.
    EXPECT_TRUE(Dialog_Nego::Accepts(0.78f, 1.25f, 1.0f));
    // The chance at 0.75 is 0.9 x 0.75 + 0.1 = 0.775, and 0.775 x 1.25 is about 0.97, below a draw
    // of 1. At 0.78 the product is just over 1.
    EXPECT_FALSE(Dialog_Nego::Accepts(0.75f, 1.25f, 1.0f));
    // The slider at 0 still leaves a chance of 0.1. A draw of 0.2 lies above it and is refused,
    // while a draw equal to the chance is accepted.
    EXPECT_FALSE(Dialog_Nego::Accepts(0.0f, 1.0f, 0.2f));
    EXPECT_TRUE(Dialog_Nego::Accepts(0.0f, 1.0f, 0.1f));
    EXPECT_TRUE(Dialog_Nego::Accepts(1.0f, 1.0f, 1.0f));
    // The thumb follows the chance, not the slider position: positions 0, 0.2, 0.5, 0.8 and 1 give
    // chances of 0.1, 0.28, 0.55, 0.82 and 1, one for each sprite.
    EXPECT_STREQ(Dialog_Nego::ThumbSprite(Dialog_Nego::Chance(0.0f)), "bttn_slider_1");
    EXPECT_STREQ(Dialog_Nego::ThumbSprite(Dialog_Nego::Chance(0.2f)), "bttn_slider_2");
    EXPECT_STREQ(Dialog_Nego::ThumbSprite(Dialog_Nego::Chance(0.5f)), "bttn_slider_3");
    EXPECT_STREQ(Dialog_Nego::ThumbSprite(Dialog_Nego::Chance(0.8f)), "bttn_slider_4");
    EXPECT_STREQ(Dialog_Nego::ThumbSprite(Dialog_Nego::Chance(1.0f)), "bttn_slider_5");
    // The label's figure: 0.9 s + 0.1 in single precision, x 100, cut (0.325 x 100 gives 32).
    EXPECT_EQ(Dialog_Nego::ChancePercent(0.0f), 10);
    EXPECT_EQ(Dialog_Nego::ChancePercent(0.25f), 32);
    EXPECT_EQ(Dialog_Nego::ChancePercent(0.5f), 55);
    EXPECT_EQ(Dialog_Nego::ChancePercent(1.0f), 100);
}

// An applicant of the first chef template with a salary range and the dialog opened on it.
class NegoScreen : public GameScreen {
  protected:
    // The first level of the skill gets the value 0.25, which makes the bonus factor 1.25. The uid
    // is looked up in the document being edited.
    void EditGameData(MsgGameData& data) override {
        const std::uint32_t skill7 = UidIn(data, "skill.7");
        for (MsgSkill& skill : data.skills) {
            if (skill.uid == skill7 && !skill.upgrade_list.empty()) {
                skill.upgrade_list[0].value = 0.25f;
            }
        }
    }
    // The base class comes first, since the template and the player manager are needed here. The
    // salary range is set after the random roll, so the offers in the tests are fixed numbers.
    void SetUp() override {
        GameScreen::SetUp();
        const MsgChef* templ = GameDataManager::instance().GetChefList(false).front();
        applicant = Users().GenerateRandomChefStat(*templ, nullptr);
        applicant.cost_min = 1000;
        applicant.cost_max = 3000;
    }
    void OwnHireBonus() {
        MsgUserSkill skill;
        skill.uid = GameDataManager::instance().GetUidByString("skill.7");
        skill.lev = 1;
        User().skills.push_back(skill);
    }
    // The chef and the callback are set before the first frames run. The dialog gets the fixture's
    // own applicant, which must stay in place while it is open, and path is looked up anew at each
    // opening.
    Dialog_Nego& Open() {
        engine::GameObject* object = engine::Resources::Default().Instantiate(
            "UI/Dialog_Nego", World().FindPath("UI Root/RootDialog"));
        EXPECT_NE(object, nullptr);
        auto* dialog = object->GetComponent<Dialog_Nego>();
        dialog->SetChef(applicant);
        dialog->OnConfirm = [this](MsgUserChef& chef, const MsgPrice& offer, bool succ) {
            results.push_back({&chef, offer, succ});
        };
        Frames(2);
        path = DialogPath("Dialog_Nego");
        return *dialog;
    }
    // The slider runs from 0 to 1; the frame afterwards lets labels, thumb and buttons catch up
    // before a test reads them.
    void Slide(float s) {
        ASSERT_TRUE(engine::UiTesting::SetSlider(World(), path + "/Slider", s));
        Frames();
    }
    // Holds the pointer the dialog passed, so a test can tell that it is the very applicant handed
    // in and not a copy.
    struct Result {
        MsgUserChef* chef;
        MsgPrice offer;
        bool succ;
    };
    MsgUserChef applicant;
    std::vector<Result> results;
    std::string path;
};

TEST_F(NegoScreen, ChanceLabelsFollowTheSlider) {
    Open();
    struct Case {
        float s;
        const char* label;
        const char* offer;
    };
    const Case cases[] = {{0.0f, "Success 10%", "1,000"},
                          {0.25f, "Success 32%", "1,500"},
                          {0.5f, "Success 55%", "2,000"},
                          {1.0f, "Success 100%", "3,000"}};
    for (const Case& c : cases) {
        Slide(c.s);
        EXPECT_EQ(PlainText(path + "/ProbLabel"), c.label) << c.s;
        EXPECT_EQ(PlainText(path + "/OfferAmountLabel"), c.offer) << c.s;
        EXPECT_TRUE(Enabled(path + "/BtnOK"));
        EXPECT_FALSE(Shown(path + "/NotEnoughGold"));
    }
    // The loop ends with the slider at 1, so this is the thumb of the certain offer.
    EXPECT_EQ(Probe(path + "/Slider/Thumb").spriteName, "bttn_slider_5");
    EXPECT_EQ(PlainText(path + "/SalaryRange"), "1,000~3,000");
    Slide(0.5f);
    Shot("dialog_nego");
}

TEST_F(NegoScreen, TheHireBonusIsNotInTheShownChanceButInTheOutcome) {
    OwnHireBonus();
    Open();
    Slide(0.5f);
    EXPECT_EQ(PlainText(path + "/ProbLabel"), "Success 55%");
    // The chance is 0.9 x 0.78 + 0.1 = 0.802, shown as 80 although the bonus already makes the
    // offer certain.
    Slide(0.78f);
    EXPECT_EQ(PlainText(path + "/ProbLabel"), "Success 80%");
    EXPECT_EQ(Probe(path + "/Slider/Thumb").spriteName, "bttn_slider_4");
    // With the bonus of 1.25 a chance of 0.8 is certain: even the highest draw accepts.
    QueueDraws({1.0f});
    Tap(path + "/BtnOK");
    StepFor(20.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].succ);
    EXPECT_EQ(DialogNamed("Dialog_Nego"), nullptr);
}

TEST_F(NegoScreen, AnOfferTheWalletCannotPayCannotBeConfirmed) {
    // The purse lies between two offers: position 0 asks for 1,000 and can be paid, position 0.5
    // asks for 2,000 and cannot.
    Wallet().Gold = 1500;
    Wallet().GoldUpper = 0;
    Open();
    Slide(0.0f);
    EXPECT_TRUE(Enabled(path + "/BtnOK"));
    Slide(0.5f);
    EXPECT_TRUE(Shown(path + "/NotEnoughGold"));
    EXPECT_FALSE(Enabled(path + "/BtnOK"));
    EXPECT_EQ(Probe(path + "/Slider/Gauge").color->r, 255);
    Tap(path + "/BtnOK");
    // Time runs on after the tap, so a report that arrived only after the bar would be caught too.
    StepFor(10.0);
    EXPECT_TRUE(results.empty());
}

TEST_F(NegoScreen, ConfirmReportsOnceAfterTheBarAndCloseReportsNothing) {
    Open();
    Slide(0.0f);
    // The draw must be queued before the tap, because the outcome is drawn from it once the offer
    // is confirmed.
    QueueDraws({0.9f});  // above the 10 % chance: refused
    Tap(path + "/BtnOK");
    EXPECT_TRUE(Shown(path + "/RootProgress"));
    EXPECT_FALSE(Enabled(path + "/BtnClose"));
    Back();  // ignored while the bar runs
    EXPECT_NE(DialogNamed("Dialog_Nego"), nullptr);
    StepFor(20.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].succ);
    EXPECT_EQ(results[0].chef, &applicant);
    EXPECT_EQ(results[0].offer.price, 1000u);

    // The second opening is left with the back key, which works again as no bar is running. The
    // list is emptied first, so anything in it would come from this dialog.
    results.clear();
    Open();
    Back();
    Frames(2);
    EXPECT_EQ(DialogNamed("Dialog_Nego"), nullptr);
    EXPECT_TRUE(results.empty());
}

// The level-up dialog on a hired chef of the first template.
class LevelupScreen : public GameScreen {
  protected:
    // The rolled values are overwritten with fixed ones, so every figure after the level-up can be
    // worked out by hand. The 40 sales are there to show that the count goes back to 0.
    void EditPlayer(MsgUser& user) override {
        const MsgChef* templ = GameDataManager::instance().GetChefList(false).front();
        MsgUserChef chef = Users().GenerateRandomChefStat(*templ, nullptr);
        chef.stat_price = 5;
        chef.stat_guest = 7;
        chef.stat_speed = 1;
        chef.stat_type_bonus = 0.29f;
        chef.sales_count = 40;
        user.chefs.push_back(chef);
    }
    // Opening the dialog already levels the chef up, so draws must be queued before this call. It
    // is given the player's own record and changes it in place.
    Dialog_Levelup_Success& Open() {
        engine::GameObject* object = engine::Resources::Default().Instantiate(
            "UI/Dialog_LevelUp_Success", World().FindPath("UI Root/RootDialog"));
        EXPECT_NE(object, nullptr);
        auto* dialog = object->GetComponent<Dialog_Levelup_Success>();
        dialog->SetChef(User().chefs.front());
        dialog->OnDissMiss = [this](bool confirmed) { dismissed.push_back(confirmed); };
        Frames(2);
        path = DialogPath("Dialog_LevelUp");
        return *dialog;
    }
    std::vector<bool> dismissed;
    std::string path;
};

TEST_F(LevelupScreen, RollsShowsAppliesAndSavesAtOnce) {
    // Grade 1 rolls two points: the first draw 0 goes to price, the second 1 to speed.
    QueueDraws({0.0f, 1.0f});
    Open();
    // A reference to the player's record, not a copy, read before any button is pressed.
    const MsgUserChef& chef = User().chefs.front();
    EXPECT_EQ(chef.lev, 2u);
    EXPECT_EQ(chef.sales_count, 0u);
    EXPECT_EQ(chef.stat_price, 6u);
    EXPECT_EQ(chef.stat_guest, 7u);
    EXPECT_EQ(chef.stat_speed, 2u);
    EXPECT_FLOAT_EQ(chef.stat_type_bonus, 0.29f + 0.01f);
    EXPECT_EQ(Text(path + "/Level"), "[000000]Lv.1 [FB0004]-> [0F951C]Lv.2");
    // A stat that grew shows the old and the new figure with an arrow. The guest stat got no point
    // and shows its one figure alone.
    EXPECT_EQ(Text(path + "/StatPrice"), "[000000]+5% [FB0004]-> [-][0F951C]+6%[-]");
    EXPECT_EQ(Text(path + "/StatGuest"), "[000000]+7%");
    // 0.29 + 0.01 in single precision lies just below 0.3.
    EXPECT_EQ(Dialog_Levelup_Success::BonusPercents(0.29f, 0.01f), std::make_pair(29, 29));
    // The save is read before BtnOK is tapped: the result is kept even if the dialog is never
    // confirmed.
    const MsgUser saved = Saved();
    ASSERT_EQ(saved.chefs.size(), 1u);
    EXPECT_EQ(saved.chefs[0].lev, 2u);
    EXPECT_EQ(saved.chefs[0].stat_price, 6u);
    Shot("dialog_levelup");

    Tap(path + "/BtnOK");
    Frames(2);
    EXPECT_EQ(dismissed, std::vector<bool>{true});
    EXPECT_EQ(DialogNamed("Dialog_LevelUp"), nullptr);
}

TEST_F(LevelupScreen, BackKeyConfirmsOnlyTheTopDialog) {
    Open();
    // A notice opened above it takes the first back key; the level-up stays.
    ASSERT_NE(Utils::ShowDialog("UI/Dialog_Single", "t", "m", nullptr, nullptr, false, false),
              nullptr);
    Frames(2);
    // The notice has to lie above the level-up dialog for the first back key to be its own.
    EXPECT_GT(*Probe(DialogPath("Dialog_Single")).depth, *Probe(path).depth);
    Back();
    Frames(2);
    EXPECT_EQ(DialogNamed("Dialog_Single"), nullptr) << "the notice on top answered";
    EXPECT_TRUE(dismissed.empty());
    ASSERT_NE(DialogNamed("Dialog_LevelUp"), nullptr);
    // Now on top, the level-up confirms.
    Back();
    Frames(2);
    EXPECT_EQ(dismissed, std::vector<bool>{true});
    EXPECT_EQ(DialogNamed("Dialog_LevelUp"), nullptr);
}

TEST_F(NegoScreen, InTheTutorialOnlyTheFullOfferCanBeConfirmedAndItIsFree) {
    // The tutorial flag belongs to the real HUD class and not to the port, hence the cast. It is
    // set before the dialog opens.
    auto* ui = dynamic_cast<GameUI*>(FindGameUI());
    ASSERT_NE(ui, nullptr);
    ui->mIsTutorialShowing = true;
    // With an empty purse, any offer would normally count as too expensive, so a missing
    // NotEnoughGold shows that the tutorial does not ask for the money.
    Wallet().Gold = 0;
    Wallet().GoldUpper = 0;
    Open();
    Slide(0.5f);
    EXPECT_FALSE(Enabled(path + "/BtnOK"));
    EXPECT_FALSE(Enabled(path + "/BtnClose"));
    EXPECT_FALSE(Shown(path + "/NotEnoughGold"));
    Back();
    Frames(2);
    EXPECT_NE(DialogNamed("Dialog_Nego"), nullptr) << "the back key does not close it";
    // The full offer has a chance of 0.9 + 0.1 = 1 and succeeds at any draw, so none is queued.
    Slide(1.0f);
    EXPECT_TRUE(Enabled(path + "/BtnOK"));
    EXPECT_FALSE(Enabled(path + "/BtnClose"));
    Tap(path + "/BtnOK");
    StepFor(15.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].succ);
    ui->mIsTutorialShowing = false;
}

// A friend applicant shows the saved friend's name, and its photo when the picture reads.
TEST_F(NegoScreen, AFriendShowsItsNameAndPhoto) {
    // The applicant and the saved friend are linked by the uid "fb_7". The photo path points into
    // the test's folder, where no file exists until the second part writes one.
    MsgFacebookFriend fb;
    fb.name = "Robin";
    fb.uid = "fb_7";
    fb.photoPath = (mFolder / "fb_7.jpg").string();
    User().facebook_friends.push_back(fb);
    applicant.is_facebook_friend = true;
    applicant.facebook_uid = "fb_7";

    // No picture file yet: the template's picture with the friend's name.
    Open();
    EXPECT_EQ(PlainText(path + "/Name"), "Robin");
    EXPECT_TRUE(Shown(path + "/ChefImage"));
    EXPECT_FALSE(Shown(path + "/FBImage"));
    Back();
    Frames(2);

    // The file holds PNG data under a .jpg name, so the picture has to be recognised by its
    // content. The dialog is opened again to pick it up.
    engine::Image picture(64, 64, engine::Color{200, 40, 40, 255});
    ASSERT_TRUE(picture.SavePng(fb.photoPath.Str()));
    Open();
    EXPECT_EQ(PlainText(path + "/Name"), "Robin");
    EXPECT_FALSE(Shown(path + "/ChefImage"));
    EXPECT_TRUE(Shown(path + "/FBImage"));
    Shot("dialog_nego_friend");

    // A friend whose record is gone shows the template's own name.
    User().facebook_friends.clear();
    Back();
    Frames(2);
    Open();
    // The picture file still exists at this point, so it is the missing record alone that brings
    // back the template's name and picture.
    EXPECT_NE(PlainText(path + "/Name"), "Robin");
    EXPECT_TRUE(Shown(path + "/ChefImage"));
}

}  // namespace
}  // namespace pallamore::testing
