#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class GameObject;
}  // namespace engine

namespace pallamore {

// Renumbers clip-panel depths of a sub-tree (a helper that layouts may use; the running game's
// dialog depths come from the HUD's rule).
class DepthManager {
  public:
    enum class DepthType { None = 0, Scene = 1, Dialog = 2, SkipThis = 3 };

    // The count of active clip panels in the scene (1 when there is none).
    static void Reset();
    // Depth first below `parent`: every clip panel gets the next depth; each call ends with the
    // UI kit's renumbering of all panel depths into a gapless sequence.
    static void PreDepthDialog(engine::GameObject& parent);
    // Runs every DepthSortRule below `parent` (sub-trees named "DialogBase" skipped).
    static void Refresh(engine::GameObject& parent);

    static int PanelCount() { return sPanelCnt; }

  private:
    static inline int sPanelCnt = 0;
};

// Renumbers the widgets of its sub-tree in tree order, then lifts every widget whose material is
// "Font Material" above all the others. Runs once.
class DepthSortRule : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.DepthSortRule";
    static void Describe(engine::TypeBuilder<DepthSortRule>& type);

    std::string FontMaterial;
    int depthType = 0;

    // `parent` null: its own object.
    void Refresh(int startDepth, engine::GameObject* parent);
    bool IsChecked() const { return mIsChecked; }
    void MarkChecked() { mIsChecked = true; }
    const std::map<std::string, int>& Materials() const { return mDicMaterial; }

  private:
    void RefreshInternal(engine::GameObject& parent);
    void RefreshFont(engine::GameObject& parent);

    std::map<std::string, int> mDicMaterial;
    int mDepth = 0;
    int mFontDepth = 0;
    bool mIsChecked = false;
};

// Label and sprite setters that leave unchanged values alone.
namespace UIHelper {
void SetLabelText(engine::GameObject* tr, std::string_view trName, const std::string& txt);
void SetSpriteName(engine::GameObject* tr, std::string_view trName, const std::string& spriteName);
// The printed width of the child's label; -1 when the child or its label is missing.
float GetLabelTextWidth(engine::GameObject* tr, std::string_view trName);
}  // namespace UIHelper

// Copies its flag into the safe-area flag of the widget on its object when created.
class UIApplyiPhoneX : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.UIApplyiPhoneX";
    static void Describe(engine::TypeBuilder<UIApplyiPhoneX>& type);

    bool mApplyAnchor = false;

  protected:
    void OnCreate() override;
};

// Opens the link under the last touch of the label on its object (bound to the object's click).
class OpenURLOnClickTextList : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.OpenURLOnClickTextList";
    static void Describe(engine::TypeBuilder<OpenURLOnClickTextList>& type);

    void OnClick();
};

void RegisterUiHelperComponents();

}  // namespace pallamore
