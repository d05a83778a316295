// The food panel in the running game scene: the cuisine column's Up and Down buttons.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

const std::string kPanel = "UI Root/MenuPanel_Food";
const std::string kColumn = kPanel + "/TypeScrollView";

std::string CuisineButton(FoodType type) {
    return kColumn + "/UIGrid/ListItem_FoodTypeBtn" + std::to_string(static_cast<int>(type)) +
           "/Bg";
}

class FoodScreen : public GameScreen {
  protected:
    void OpenPanel() {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
        Frames(3);  // the column is built at the end of the panel's first frame
        ASSERT_TRUE(Shown(kPanel));
    }
    float ColumnY() { return Probe(kColumn).localPosition.y; }
    void Press(const std::string& button) {
        ASSERT_FALSE(Tap(kPanel + "/" + button).blocked) << button;
        StepFor(1.5);  // the spring settles
    }
};

// Up and Down are a switch between the column's two ends: its first cuisine at the top, or its
// last one at the bottom; pressing either again changes nothing.
TEST_F(FoodScreen, UpAndDownSwitchTheCuisineColumnBetweenItsEnds) {
    const auto types = GameDataManager::instance().GetFoodTypeList();
    ASSERT_GT(types.size(), 6u) << "more cuisines than the column shows at once";
    OpenPanel();
    const float top = ColumnY();
    EXPECT_TRUE(Tap(CuisineButton(types.back())).blocked) << "below the column's clip";
    Press("BtnDown");
    const float bottom = ColumnY();
    EXPECT_GT(bottom, top + 100.0f) << "the column moved up to show its end";
    Shot("food_panel_column_end");
    Press("BtnDown");
    EXPECT_FLOAT_EQ(ColumnY(), bottom);
    EXPECT_FALSE(Tap(CuisineButton(types.back())).blocked) << "the last cuisine can be chosen";
    EXPECT_TRUE(Tap(CuisineButton(types.front())).blocked) << "the first one went above";
    Press("BtnUp");
    EXPECT_FLOAT_EQ(ColumnY(), top);
    Press("BtnUp");
    EXPECT_FLOAT_EQ(ColumnY(), top);
    EXPECT_FALSE(Tap(CuisineButton(types.front())).blocked);
}

}  // namespace
}  // namespace pallamore::testing
