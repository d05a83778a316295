#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class GameObject;
class Image;
class Widget;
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

    // Diagnostics: `depth` tab characters, and one log line "name:depth" per recorded material.
    static std::string DepthToTab(int depth);
    void LogDic() const;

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
// The one setter of a label's text at a child path of the screens: the label on the object at
// `path` below `root` ("" the root itself) gets `text`; nothing when either is missing.
void SetText(const engine::GameObject& root, std::string_view path, std::string text);
// As above, only when the text differs, with the label's inline markup turned on.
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

// A material of the UI layer: the shader it draws with and its named textures ("_MainTex",
// "_Alpha", ...). The widget that uses it names it by `name`.
struct UiMaterial {
    std::string name;
    std::string shader;
    std::map<std::string, std::shared_ptr<const engine::Image>, std::less<>> textures;

    std::shared_ptr<const engine::Image> GetTexture(std::string_view property) const;
};

// Masks the texture or the sprite widget on its object with the alpha of a clip texture: the
// widget gets a material of the masking shader that samples its picture as "_MainTex" and the
// clip texture as "_Alpha", and draws through the clip texture's alpha (stretched over the
// widget's rectangle). Without a clip texture the widget's previous material and its unmasked
// look come back.
// An object with both a texture and a sprite widget (or neither) is left alone.
class UIMask : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.UIMask";
    static void Describe(engine::TypeBuilder<UIMask>& type);

    // The masking material as the layout gives it (no shader: the mask does nothing).
    std::string materialName;
    std::string shaderName;
    // An image resource loaded as the clip texture before the first frame (when none was set).
    std::string clipTexturePath;

    const std::shared_ptr<const engine::Image>& clipTexture() const { return mClipTexture; }
    // Takes effect at the next UpdateShader.
    void clipTexture(std::shared_ptr<const engine::Image> texture);

    void UpdateShader();

    // The material the mask gave its widget (null when the widget has its own or none).
    const std::shared_ptr<UiMaterial>& WidgetMaterial() const { return mWidgetMaterial; }

  protected:
    void OnStart() override;

  private:
    engine::Widget* MaskedWidget() const;
    std::shared_ptr<const engine::Image> MainTexture(engine::Widget& widget) const;

    std::shared_ptr<const engine::Image> mClipTexture;
    std::shared_ptr<UiMaterial> mWidgetMaterial;
    std::string mPrevMat;
    std::string mPrevShader;
};

void RegisterUiHelperComponents();

}  // namespace pallamore
