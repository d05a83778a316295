#pragma once

#include <functional>
#include <string_view>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

class DialogHost;
class UIInfiniteTableView;

// A row of the quest list ("UI/MenuCell_Quest").
class MenuCell_Quest : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Quest";
    static void Describe(engine::TypeBuilder<MenuCell_Quest>& type);

    using MenuCell_Quest_OnTouch = std::function<void(const MsgQuest& m)>;

    // Every state sets the caption and the colour, so a recycled row never keeps those of the
    // quest it showed before.
    void SetData(const MsgQuest& quest, MenuCell_Quest_OnTouch dele);
    void OnTouch();

  protected:
    void OnCreate() override;

  private:
    MenuCell_Quest_OnTouch mDeleOnTouch;
    const MsgQuest* mQuest = nullptr;
};

// A row of the research list ("UI/MenuCell_Research").
class MenuCell_Research : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Research";
    static void Describe(engine::TypeBuilder<MenuCell_Research>& type);

    using MenuCell_Research_OnTouch = std::function<void(const MsgResearch& m)>;

    void SetData(const MsgResearch& research, int idx, MenuCell_Research_OnTouch dele);
    void OnTouch();

  protected:
    void OnCreate() override;

  private:
    MenuCell_Research_OnTouch mDeleOnTouch;
    const MsgResearch* mResearch = nullptr;
};

// A cuisine tab of the research list ("UI/ListItem_FoodType").
class MenuCell_FoodType : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_FoodType";
    static void Describe(engine::TypeBuilder<MenuCell_FoodType>& type);

    using MenuCell_FoodType_OnTouch = std::function<void(FoodType type)>;

    void SetData(FoodType type, MenuCell_FoodType_OnTouch dele);
    void OnClick();

  protected:
    void OnCreate() override;

  private:
    MenuCell_FoodType_OnTouch mDeleOnTouch;
    FoodType mType = FoodType::Korean;
};

// The quest menu ("MenuPanel_Quest"): the quest tab (every quest with its state; nickname rewards
// put on or taken off) and the research tab (the researches of one cuisine, chosen by pageable
// cuisine tabs; a row opens the research dialog).
class MenuPanel_Quest : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Quest";
    static void Describe(engine::TypeBuilder<MenuPanel_Quest>& type);

    void OnBtnQuest();
    void OnBtnResearch();
    void ReloadResearch(FoodType type);
    void Refresh();
    void OnBtnLeft();
    void OnBtnRight();
    void OnBtnClose();

    FoodType ResearchType() const { return mResearchType; }

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void OnNickname(const MsgQuest& quest);
    void OnResearch(const MsgResearch& research);
    void Page(float delta);
    UIInfiniteTableView* QuestList();
    UIInfiniteTableView* ResearchList();

    engine::Handle<UIInfiniteTableView> mTableViewQuest;
    engine::Handle<UIInfiniteTableView> mTableViewResearch;
    DialogHost* mGameUI = nullptr;
    FoodType mResearchType = FoodType::Korean;
};

void RegisterQuestMenuComponents();

}  // namespace pallamore
