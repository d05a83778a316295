#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

// The buttons of a chef list row.
enum class ChefListBtn { Levelup = 0, Fire = 1, Locate = 2, BuySlot = 3, GradeUp = 4 };

// One row of the chef list ("UI/MenuCell_Chef"): a hired chef, a free slot or the row that buys
// one more slot.
class MenuCell_Chef : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Chef";
    static void Describe(engine::TypeBuilder<MenuCell_Chef>& type);

    using MenuCell_Chef_OnTouch = std::function<void(MsgUserChef* c, ChefListBtn btn)>;
    MenuCell_Chef_OnTouch OnBtnClick;

    // `number`, the chef's place in the player's chefs, names the chef for the row's buttons and
    // decides the row's background (odd "ui_chefList_bg", even "ui_chefList_bl").
    void SetData(MsgUserChef& userChef, std::size_t number, MenuCell_Chef_OnTouch dele);
    void SetEmpty(int idx);
    void SetBuySlot(int index, MenuCell_Chef_OnTouch dele);

    void OnBtnLevelUp() { Click(ChefListBtn::Levelup); }
    void OnBtnFire() { Click(ChefListBtn::Fire); }
    void OnBtnLocate() { Click(ChefListBtn::Locate); }
    void OnBtnBuySlot() { Click(ChefListBtn::BuySlot); }
    void OnBtnGradeUp() { Click(ChefListBtn::GradeUp); }

    // The chef of a chef row, found again in the player's chefs; null for other rows.
    MsgUserChef* Chef() const;

  protected:
    void OnCreate() override;

  private:
    void Click(ChefListBtn btn);
    void SetBackground(std::size_t number);

    // The chef's place in MsgUser.chefs (a list that grows and shrinks: no pointer is kept).
    std::optional<std::size_t> mChef;
};

}  // namespace pallamore
