// The research dialog, its resource grid and its result dialogs in the running game scene.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "engine/scene/game_object.hpp"
#include "interface/dialogs/dialog_research.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/properties/web_log_sink.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

constexpr std::uint32_t kHidden = 990001;   // [A, A, B], hidden: slots fill in tap order
constexpr std::uint32_t kVisible = 990002;  // [A, A, B], its recipe shown
constexpr std::uint32_t kTooLong = 990003;  // six slots, one more than the layout has

// The chat as the research dialog sees it: the lines it was asked to send.
class RecordingChat : public ChatPort {
  public:
    void SendSystemMessage(const std::string& message) override { lines.push_back(message); }
    // The first test looks for this name in the one line the chat is asked to send.
    std::string UserName() const override { return "Tess"; }
    std::vector<std::string> lines;
};

class ResearchScreen : public GameScreen {
  protected:
    // The chat goes in once the base class has the scene running and before a test opens the
    // dialog, so it receives what a research has to announce.
    void SetUp() override {
        GameScreen::SetUp();
        OnlinePorts::InstallChat(chat);
    }
    // Takes the chat out before the base class tears the scene down, so the port no longer holds
    // this fixture's recorder.
    void TearDown() override {
        OnlinePorts::InstallChat(nullptr);
        GameScreen::TearDown();
    }
    std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>();
    // Runs before the document is loaded, so the added researches are found by uid like the
    // built-in ones. The uids of the first two resources are kept as the ingredients of every
    // recipe here.
    void EditGameData(MsgGameData& data) override {
        a = data.resources[0].uid;
        b = data.resources[1].uid;
        auto add = [&](std::uint32_t uid, bool hidden, std::vector<std::uint32_t> recipe,
                       float bonus) {
            // Starts from a copy of the first built-in research, so the fields not set below keep
            // values the game already accepts.
            MsgResearch research = data.researches.front();
            research.uid = uid;
            research.isHidden = hidden;
            research.required_resources = std::move(recipe);
            research.bonusType = MsgResearch::BonusType::Price;
            research.bonusValue = bonus;
            data.researches.push_back(research);
        };
        add(kHidden, true, {a, a, b}, 0.1f);
        add(kVisible, false, {a, a, b}, 0.15f);
        add(kTooLong, false, {a, a, a, a, a, b}, 0.1f);
    }
    // Counts sit at the same positions as the resources in the game data, so the player owns 3 of
    // a and 999 of b. A matching {a, a, b} leaves 1 and 998, a mismatched {a, b, b} leaves 2 and
    // 997.
    void EditPlayer(MsgUser& user) override {
        user.resources[0] = 3;
        user.resources[1] = 999;
    }
    // Opens the dialog and stores its path for the other helpers. An ASSERT in here returns from
    // this helper only, and path then stays empty, so the taps that follow find nothing.
    void Open(std::uint32_t uid) {
        const MsgResearch* research = GameDataManager::instance().GetResearch(uid);
        ASSERT_NE(research, nullptr);
        engine::GameObject* object = Utils::ShowResearchDialog(*research);
        ASSERT_NE(object, nullptr);
        // Counts how often the dialog hands control back, which the tests expect exactly once for
        // each way of leaving it.
        object->GetComponent<Dialog_Research>()->OnBack = [this] { ++backs; };
        Frames(3);
        path = DialogPath("Dialog_Research");
    }
    // Looks the dialog up afresh on each call and dereferences it unchecked, so call it only while
    // the dialog exists.
    Dialog_Research& Research() {
        return *DialogNamed("Dialog_Research")->GetComponent<Dialog_Research>();
    }
    std::string Cell(std::uint32_t uid) {
        const auto& list = GameDataManager::instance().resources();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].uid == uid) {
                return path + "/ScrollView/RootGrid/ListItem_Resource" + std::to_string(i);
            }
        }
        return "<none>";
    }
    // Taps the cells in the order given, one slot per tap; a repeated uid takes another slot. It
    // stops at the first tap that is blocked.
    void Place(std::initializer_list<std::uint32_t> uids) {
        for (std::uint32_t uid : uids) {
            ASSERT_FALSE(Tap(Cell(uid) + "/Icon").blocked) << uid;
        }
    }
    // Confirms the attempt in the notice and waits for the result.
    void Confirm(double wait = 3.5) {
        ASSERT_TRUE(Enabled(path + "/BtnOK"));
        Tap(path + "/BtnOK");
        Frames(2);
        // The notice is the newest dialog only after the frames above have run, so its path is
        // read here and not earlier.
        const std::string notice = LastDialogPath();
        ASSERT_NE(notice, "<none>");
        Tap(notice + "/BtnOK");
        Frames(2);
        // The default of 3.5 s equals the 1.0 s and 2.5 s that the first test steps through
        // separately to reach the result.
        StepFor(wait);
    }
    std::uint32_t a = 0, b = 0;
    int backs = 0;
    std::string path;
};

// Places {b, a, a} against the recipe [a, a, b] and goes through the confirmation by hand instead
// of with Confirm, so the state can be checked while the effect still runs.
TEST_F(ResearchScreen, RecipeMatchesInAnyOrderAndIsSavedWhenTheResultShows) {
    Open(kHidden);
    Place({b, a, a});
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{b, a, a}));
    // The cell shows what is left to place: 3 owned less the 2 in the slots. The player's own
    // count is still 3 at this point.
    EXPECT_EQ(PlainText(Cell(a) + "/Count"), "1");
    Shot("dialog_research");
    const std::uint64_t gems = Wallet().Gem;
    Tap(path + "/BtnOK");
    Frames(2);
    Tap(LastDialogPath() + "/BtnOK");
    Frames(2);
    // Researching: the dialog waits under the effect; nothing is spent or stored yet.
    EXPECT_FALSE(Shown(path));
    EXPECT_NE(DialogNamed("Dialog_Fx_Research"), nullptr);
    Shot("dialog_research_fx");
    StepFor(1.0);
    // Saved returns a copy read from disk, so it has to be called again after the result to see
    // the new record.
    MsgUser saved = Saved();
    EXPECT_TRUE(saved.researches.empty());
    EXPECT_EQ(saved.resources[0], 3u);

    StepFor(2.5);
    EXPECT_EQ(DialogNamed("Dialog_Fx_Research"), nullptr);
    const std::string complete = DialogPath("Research_Complete");
    ASSERT_NE(complete, "<none>");
    // The price is taken along with the resources: 500 gems become 480, 3 of a become 1 and 999 of
    // b become 998.
    EXPECT_EQ(Wallet().Gem, gems - 20);
    EXPECT_EQ(User().resources[0], 1u);
    EXPECT_EQ(User().resources[1], 998u);
    saved = Saved();
    ASSERT_EQ(saved.researches.size(), 1u);
    EXPECT_EQ(saved.researches[0].uid, kHidden);
    EXPECT_EQ(saved.resources[0], 1u);
    EXPECT_EQ(saved.gem, gems - 20);
    EXPECT_EQ(PlainText(complete + "/Msg"), "Sale price +10%");
    // A hidden research found is news for the chat.
    ASSERT_EQ(chat->lines.size(), 1u);
    EXPECT_NE(chat->lines[0].find("Tess"), std::string::npos) << chat->lines[0];
    Shot("dialog_research_complete");
    Tap(complete + "/BtnOK");
    Frames(2);
    // OK in the result leaves the research dialog too, and OnBack runs once for both.
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(DialogNamed("Dialog_Research"), nullptr);
}

// {a, b, b} has the right length but one b too many, so the attempt runs to its end and fails: 3 -
// 1 = 2 of a and 999 - 2 = 997 of b remain.
TEST_F(ResearchScreen, AMismatchCostsTheResourcesButNoGemsAndOffersARetry) {
    Open(kHidden);
    Place({a, b, b});
    const std::uint64_t gems = Wallet().Gem;
    Confirm();
    const std::string fail = DialogPath("Research_Fail");
    ASSERT_NE(fail, "<none>");
    EXPECT_EQ(Wallet().Gem, gems);
    EXPECT_EQ(User().resources[0], 2u);
    EXPECT_EQ(User().resources[1], 997u);
    EXPECT_TRUE(User().researches.empty());
    EXPECT_EQ(Saved().resources[1], 997u);
    EXPECT_TRUE(chat->lines.empty());
    Shot("dialog_research_fail");

    Tap(fail + "/BtnRetry");
    Frames(2);
    EXPECT_TRUE(Shown(path));
    // An empty slot holds uid 0. The parentheses matter: they build three zeros, where braces
    // would build the two elements 3 and 0.
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>(3, 0)));
    EXPECT_EQ(PlainText(Cell(a) + "/Count"), "2");
    Place({a, b, b});
    Confirm();
    Tap(DialogPath("Research_Fail") + "/BtnCancel");
    Frames(2);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(DialogNamed("Dialog_Research"), nullptr);
    // The second miss took one more a, 2 - 1 = 1, so a retry is charged like a first attempt.
    EXPECT_EQ(User().resources[0], 1u);
}

TEST_F(ResearchScreen, TheQuestionKeepsItsCaptionsAndSaysWhenTheGemsAreSpent) {
    Open(kVisible);
    Place({a, a, b});
    Tap(path + "/BtnOK");
    Frames(2);
    const std::string question = LastDialogPath();
    // The path is compared in full because the search by name matches parts of names, and "Dialog"
    // is part of many.
    ASSERT_EQ(question, "UI Root/RootDialog/Dialog");
    EXPECT_EQ(Text(question + "/BtnOK/Txt"), StringTable::Get("str.ok"));
    EXPECT_EQ(Text(question + "/BtnCancel/Txt"), StringTable::Get("str.cancel"));
    EXPECT_NE(PlainText(question + "/Msg").find("20 gems are spent only if the recipe is right"),
              std::string::npos)
        << PlainText(question + "/Msg");
    Shot("dialog_research_question");
    Tap(question + "/BtnCancel");
    Frames(2);
    EXPECT_TRUE(Shown(path));
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{a, a, b}));
}

// The gems are spent elsewhere while the research runs: the right recipe is no attempt then.
TEST_F(ResearchScreen, ARightRecipeShortOfGemsTakesNothingAndKeepsTheRecipe) {
    Open(kVisible);
    Place({a, a, b});
    // Capturing starts after the recipe is placed, so only events from the attempt itself can be
    // recorded.
    ScopedWebLogCapture analytics;
    Tap(path + "/BtnOK");
    Frames(2);
    Tap(LastDialogPath() + "/BtnOK");
    Frames(2);
    // One gem below the price, set after the question was confirmed, so the shortage shows up only
    // when the research ends.
    Wallet().Gem = 19;
    StepFor(3.5);
    EXPECT_EQ(DialogPath("Research_Fail"), "<none>") << "the recipe was right";
    EXPECT_EQ(DialogPath("Research_Complete"), "<none>");
    const std::string notice = DialogPath("Dialog_Single");
    ASSERT_NE(notice, "<none>");
    EXPECT_EQ(PlainText(notice + "/Msg"),
              "The recipe is right, but the research needs 20 gems. Nothing was used up.");
    EXPECT_EQ(Wallet().Gem, 19u);
    EXPECT_EQ(User().resources[0], 3u);
    EXPECT_EQ(User().resources[1], 999u);
    EXPECT_TRUE(User().researches.empty());
    EXPECT_TRUE(analytics.Events().empty()) << "no attempt is reported";
    Shot("dialog_research_short_of_gems");
    Tap(notice + "/BtnOK");
    Frames(2);
    EXPECT_TRUE(Shown(path)) << "back at the recipe";
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{a, a, b}));
    EXPECT_FALSE(Enabled(path + "/BtnOK")) << "19 gems do not cover it";
    Wallet().Gem = 20;
    // Writing the wallet directly does not update the button; RefreshSlot works out again whether
    // OK is allowed. Exactly 20 gems are enough and leave 0.
    Research().RefreshSlot();
    Confirm();
    const std::string complete = DialogPath("Research_Complete");
    ASSERT_NE(complete, "<none>");
    EXPECT_EQ(PlainText(complete + "/Msg"), "Sale price +15%") << "not 15.000001";
    EXPECT_EQ(Wallet().Gem, 0u);
}

TEST_F(ResearchScreen, AVisibleRecipeFillsItsOwnSlots) {
    // Set before the dialog opens, so the player owns just the two a that the recipe needs.
    User().resources[0] = 2;
    Open(kVisible);
    EXPECT_EQ(Probe(Cell(b) + "/Count").color->r, 255);  // 999 left: red
    EXPECT_EQ(Probe(Cell(a) + "/Count").color->r, 0);
    // B goes to the slot that asks for it; A to the first free A slot.
    Place({b});
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{0, 0, b}));
    EXPECT_EQ(Probe(path + "/RootSlotBG/SlotBG0/Img").color->a, 102);
    EXPECT_FALSE(Enabled(path + "/BtnOK"));
    Place({a, a});
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{a, a, b}));
    // Every A placed: its cell shows no count and takes no tap.
    EXPECT_FALSE(Shown(Cell(a) + "/Count"));
    EXPECT_FALSE(Enabled(Cell(a) + "/Icon"));
    EXPECT_TRUE(Enabled(path + "/BtnOK"));
    // Removing a slot frees its resource again.
    Tap(path + "/RootSlot/Slot0");
    // The freed slot becomes 0 in place; the slots after it do not move up.
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>{0, a, b}));
    EXPECT_TRUE(Enabled(Cell(a) + "/Icon"));
    Place({a});
    // The recipe is complete again, so the missing gem is the one reason left for OK to be
    // disabled.
    Wallet().Gem = 19;
    Research().RefreshSlot();
    EXPECT_FALSE(Enabled(path + "/BtnOK"));
    // Cancel in this dialog empties the slots and leaves the dialog open, so its list can still be
    // read.
    Tap(path + "/BtnCancel");
    EXPECT_EQ(Research().SelectedList(), (std::vector<std::uint32_t>(3, 0)));
}

TEST_F(ResearchScreen, MoreSlotsThanTheLayoutShowsCannotBeConfirmed) {
    Open(kTooLong);
    Place({a, a, a, b, b, b});
    // The recipe has six entries and five slots can be used, so it can never be filled and OK
    // stays disabled whatever is tapped.
    EXPECT_EQ(Research().UsableSlots(), 5u);
    EXPECT_FALSE(Enabled(path + "/BtnOK"));
    Back();
    Frames(2);
    EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace pallamore::testing
