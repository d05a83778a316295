#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "data/records/enums.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

struct MsgFood;
class UIInfiniteTableView;

// One row of the food panel: a dish with its sell price, level pips and the learn / level-up
// button, greyed out with the reason while it cannot be learned yet.
class MenuCell_Food : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Food";
    static void Describe(engine::TypeBuilder<MenuCell_Food>& type);

    using MenuCell_Food_OnTouch = std::function<void(const MsgFood& food)>;

    void SetData(const MsgFood& food, int index, MenuCell_Food_OnTouch dele);
    void OnTouch();

  protected:
    void OnCreate() override;

  private:
    MenuCell_Food_OnTouch mDeleOnTouch;
    const MsgFood* mFood = nullptr;
};

// A cuisine button of the food panel's side column ("UI/ListItem_FoodTypeBtn").
class MenuCell_FoodTypeBtn : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_FoodTypeBtn";
    static void Describe(engine::TypeBuilder<MenuCell_FoodTypeBtn>& type);

    using MenuCell_FoodTypeBtn_OnTouch = std::function<void(FoodType type)>;

    void SetData(FoodType type, int depth, MenuCell_FoodTypeBtn_OnTouch dele);
    void SetSelected(FoodType type);
    void OnClick();
    FoodType Type() const { return mType; }

  protected:
    void OnCreate() override;

  private:
    MenuCell_FoodTypeBtn_OnTouch mDeleOnTouch;
    FoodType mType = FoodType::Korean;
};

// The food panel on "MenuPanel_Food": cuisine buttons on the side and a recycling list of the
// selected cuisine's dishes.
class MenuPanel_Food : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Food";
    static void Describe(engine::TypeBuilder<MenuPanel_Food>& type);

    engine::Task LoadFoodBtn();
    void OnBtnCategory(FoodType type);
    void LoadItems(bool resetPosition, FoodType type);
    void Refresh();
    void RefreshCell(int index);
    void OnBtnUp();
    void OnBtnDown();
    void OnBtnClose();
    // The cells' callback: learn the dish or buy its next level.
    void OnFoodTouch(const MsgFood& food);

    UIInfiniteTableView* TableView();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

  private:
    // Springs the cuisine column to its start (Up) or its end (Down); none: only takes the
    // column's start when it is not known yet.
    void MoveTypeColumn(std::optional<bool> toEnd);
    void PointArrowAtRow(int row);

    engine::Handle<engine::GameObject> mList;
    // The cuisine column's place as laid out and its top margin, taken when it is built.
    std::optional<float> mColumnStart;
    float mColumnMargin = 0.0f;
    engine::Handle<UIInfiniteTableView> mTableView;
};

}  // namespace pallamore
