#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

struct MsgSkill;
class UIInfiniteTableView;

// One row of the skill panel: a skill with its level, effect now and at the next level, and the
// learn / level-up button.
class MenuCell_Skill : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Skill";
    static void Describe(engine::TypeBuilder<MenuCell_Skill>& type);

    using MenuCell_Marketing_OnTouch = std::function<void(const MsgSkill& skill)>;

    void SetData(const MsgSkill& skill, int idx, MenuCell_Marketing_OnTouch dele);
    void OnTouch();

  protected:
    void OnCreate() override;

  private:
    MenuCell_Marketing_OnTouch mDeleOnTouch;
    const MsgSkill* mSkill = nullptr;
};

// The skill panel on "MenuPanel_Skill": every skill of the game, active and passive.
class MenuPanel_Skill : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Skill";
    static void Describe(engine::TypeBuilder<MenuPanel_Skill>& type);

    void LoadItems(bool resetPosition);
    void Refresh();
    void OnBtnClose();
    void OnSkillTouch(const MsgSkill& skill);

    UIInfiniteTableView* TableView();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    engine::Handle<engine::GameObject> mList;
    engine::Handle<UIInfiniteTableView> mTableView;
};

enum class SKILL_STATE { NOT_LEARNED = 0, ACTIVE = 1, NOT_READY = 2, READY = 3 };

// One button of the HUD's active-skill row: not learned (locked), running (the border shows the
// time left), cooling down (the grey layer shows the cooldown left; a tap uses it for gems) or
// ready. `Index` is the skill's place among the game's active skills; a button without one takes
// its place among its siblings.
class SkillButton : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.SkillButton";
    static void Describe(engine::TypeBuilder<SkillButton>& type);

    int Index = -1;

    void CheckState();
    SKILL_STATE State() const { return mState; }
    const MsgSkill* Skill() const { return mSkill; }

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    void Bind();
    void SetButtonEnabled(bool enabled);

    const MsgSkill* mSkill = nullptr;
    SKILL_STATE mState = SKILL_STATE::NOT_LEARNED;
};

}  // namespace pallamore
