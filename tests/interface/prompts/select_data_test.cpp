// The saved-data choice: both columns, what each button and the back key report, the stopped
// game and the button lock.
#include "interface/prompts/select_data.hpp"

#include <gtest/gtest.h>

#include "core/gamedata/text_format.hpp"
#include "engine/ui/button.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

// Opens the scene on a finished save, makes a cloud record that differs from the player's own, and
// shows the choice dialog loaded from its prefab. The dialog's callback adds each reported choice
// to a list, true for the device copy and false for the cloud. The tests read the two columns as
// text, tap the buttons or press back, and compare that list. Nothing here applies a chosen
// record; only the report is checked.
class SelectDataTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Open(Finished);
        // Copied by value once the save is open, so the edits below leave the player's record
        // alone. The wallet is zeroed after the copy, which makes the two gold cells differ.
        cloud = User();
        cloud.gold = 5;
        cloud.gold_upper = 3;
        // One store more than the device has, so the two floor cells must differ. The save needs
        // at least one store for front().
        cloud.stores.push_back(cloud.stores.front());
        cloud.stores.back().floor = 2;
        Wallet().Gold = 0;
        Wallet().GoldUpper = 0;
        engine::GameObject* dialog =
            ResourceManager::instance().LoadAndInstantiate("UI/Dialog_SelectData", DialogRoot());
        ASSERT_NE(dialog, nullptr);
        choice = dialog->GetComponent<Dialog_SelectData>();
        choice->SetCloudData(cloud);
        choice->OnSelectData = [this](bool useLocal, const MsgUser& data) {
            picks.push_back(useLocal);
            // The cloud record is handed over whichever side was picked, so this also holds for
            // the device picks.
            EXPECT_EQ(data.stores.size(), cloud.stores.size());
        };
        Frames();
    }
    std::string Cell(std::string_view name) {
        return Text("UI Root/RootDialog/Dialog_SelectData/" + std::string(name));
    }
    MsgUser cloud;
    Dialog_SelectData* choice = nullptr;
    std::vector<bool> picks;
};

TEST_F(SelectDataTest, ShowsBothRecordsAndStopsTheGame) {
    EXPECT_EQ(Cell("Floor_Device"), std::to_string(User().stores.size()));
    EXPECT_EQ(Cell("Floor_Cloud"), std::to_string(cloud.stores.size()));
    EXPECT_EQ(Cell("Gold_Device"), "0");
    EXPECT_EQ(Cell("Gold_Cloud"), Utils::ConvertToStringWithUpperGold([] {
                  MsgPrice p;
                  p.price = 5;
                  p.price_upper = 3;
                  return p;
              }()));
    // The comparison above uses the same formatter on both sides; this shows that the upper part
    // really reaches the text.
    EXPECT_NE(Cell("Gold_Cloud").find(StringTable::Get("str.unit.4")), std::string::npos);
    EXPECT_EQ(Cell("Msg"), StringTable::Get("str.msg.select.data"));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    Shot("dialog_select_data");
}

TEST_F(SelectDataTest, ButtonsAndBackKeyOnlyReportTheChoice) {
    Tap("UI Root/RootDialog/Dialog_SelectData/BtnOK");
    Tap("UI Root/RootDialog/Dialog_SelectData/BtnCancel");
    Back();
    Frames();
    EXPECT_EQ(picks, (std::vector<bool>{false, true, true})) << "cloud, device, back = device";
    EXPECT_NE(Dialog("Dialog_SelectData"), nullptr) << "it never closes itself";
}

TEST_F(SelectDataTest, ButtonLockEndsWhileTheGameIsStopped) {
    choice->DisableButtonForTime(0.5f);
    Frames();
    auto* ok = Path("UI Root/RootDialog/Dialog_SelectData/BtnOK")->GetComponent<engine::Button>();
    EXPECT_FALSE(ok->Enabled());
    Seconds(0.7);
    // Proves the game stayed stopped for the whole wait. A lock of 0.5 s counted in scaled time
    // would not move at scale 0, so the enabled button below means real time.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(ok->Enabled()) << "the lock counts real time";
}

}  // namespace
}  // namespace pallamore
