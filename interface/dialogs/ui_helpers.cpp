/*
 * Keeps UI depths in order and holds small helpers for labels, sprites, links and alpha masks.
 * DepthManager numbers dialog panels from a running count, and its Refresh walks a tree and lets
 * the DepthSortRule components it meets number the widgets below them. A rule works once, in two
 * passes: tree order first, then the widgets with the font material above the highest depth
 * recorded for a material. UIMask stores a clip texture, which reaches the widget when
 * UpdateShader runs.
 */
#include "interface/dialogs/ui_helpers.hpp"

#include <algorithm>

#include "engine/render/image.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/atlas.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_host.hpp"

namespace pallamore {
namespace {

constexpr std::string_view kSkippedSubtree = "DialogBase";
constexpr std::string_view kFontMaterial = "Font Material";

// Visits the objects below parent, each before its own children, and leaves out those named
// kSkippedSubtree with everything under them. DepthManager::Refresh relies on this order: an outer
// DepthSortRule runs first and marks the rules nested in it as checked, so their own Refresh then
// returns at once.
template <typename F>
void WalkSkipping(engine::GameObject& parent, const F& visit) {
    for (engine::GameObject* child : parent.Children()) {
        if (child->Name() == kSkippedSubtree) {
            continue;
        }
        visit(*child);
        WalkSkipping(*child, visit);
    }
}

}  // namespace

void DepthManager::Reset() {
    engine::World* world = engine::World::CurrentOrNull();
    const std::size_t count =
        world != nullptr ? world->FindObjectsOfType<engine::Panel>(false).size() : 0;
    // The count starts at 1 or more, so with no world or no panels the first dialog panel gets
    // depth 2.
    sPanelCnt = count > 0 ? static_cast<int>(count) : 1;
}

// Gives each panel below parent the next depth, outer panels before nested ones: with sPanelCnt at
// 3, a child panel gets 4 and a panel inside it 5. A panel on parent itself is not numbered,
// because only children are examined.
void DepthManager::PreDepthDialog(engine::GameObject& parent) {
    for (engine::GameObject* child : parent.Children()) {
        if (auto* panel = child->GetComponent<engine::Panel>()) {
            panel->SetDepth(sPanelCnt + 1);
            ++sPanelCnt;
        }
        PreDepthDialog(*child);
    }
    engine::Panel::NormalizeDepths(parent.GetWorld());
}

void DepthManager::Refresh(engine::GameObject& parent) {
    WalkSkipping(parent, [](engine::GameObject& node) {
        if (auto* rule = node.GetComponent<DepthSortRule>()) {
            rule->Refresh(0, nullptr);
        }
    });
}

void DepthSortRule::Describe(engine::TypeBuilder<DepthSortRule>& type) {
    type.Field("FontMaterial", &DepthSortRule::FontMaterial)
        .Field("depthType", &DepthSortRule::depthType);
}

std::string DepthSortRule::DepthToTab(int depth) {
    // Without the clamp a negative depth would turn into a huge size_t.
    return std::string(static_cast<std::size_t>(std::max(depth, 0)), '\t');
}

void DepthSortRule::LogDic() const {
    for (const auto& [name, depth] : mDicMaterial) {
        engine::LogInfo(name + ":" + std::to_string(depth));
    }
}

// Numbers the widgets below parent, or below the owner when parent is null; later calls do
// nothing. For widgets with the materials "A", "Font Material" and "B" and a start of 0, the first
// pass gives 0, 1 and 2. The highest recorded depth is then 2, so RefreshFont moves the font
// widget to 3.
void DepthSortRule::Refresh(int startDepth, engine::GameObject* parent) {
    if (mIsChecked) {
        return;
    }
    mIsChecked = true;
    engine::GameObject& root = parent != nullptr ? *parent : Owner();
    mDepth = startDepth;
    RefreshInternal(root);
    int highest = 0;
    for (const auto& [name, depth] : mDicMaterial) {
        highest = std::max(highest, depth);
    }
    mFontDepth = highest + 1;
    RefreshFont(root);
}

void DepthSortRule::RefreshInternal(engine::GameObject& parent) {
    for (engine::GameObject* child : parent.Children()) {
        if (child->Name() == kSkippedSubtree) {
            continue;
        }
        bool renumber = true;
        // The test against this matters when the walk starts above the owner: this rule is already
        // marked checked, so it would otherwise skip the widget on its own object. For another
        // rule that is checked, only that object's widget keeps its depth; the walk still enters
        // its children.
        if (auto* rule = child->GetComponent<DepthSortRule>(); rule != nullptr && rule != this) {
            if (rule->IsChecked()) {
                renumber = false;
            } else {
                rule->MarkChecked();
            }
        }
        if (renumber) {
            if (auto* widget = child->GetComponent<engine::Widget>()) {
                widget->SetDepth(mDepth);
                if (!widget->Material().empty()) {
                    // A later widget with the same material overwrites the entry, so the map holds
                    // each material's last and highest depth. Widgets without a material use up a
                    // depth but do not count towards the highest.
                    mDicMaterial[widget->Material()] = mDepth;
                }
                ++mDepth;
            }
        }
        RefreshInternal(*child);
    }
}

// Each font widget gets a depth of its own, rising in tree order. Unlike the first pass, this one
// also enters objects named kSkippedSubtree.
void DepthSortRule::RefreshFont(engine::GameObject& parent) {
    for (engine::GameObject* child : parent.Children()) {
        if (auto* widget = child->GetComponent<engine::Widget>();
            widget != nullptr && widget->Material() == kFontMaterial) {
            widget->SetDepth(mFontDepth++);
        }
        RefreshFont(*child);
    }
}

namespace UIHelper {

void SetText(const engine::GameObject& root, std::string_view path, std::string text) {
    if (auto* label = root.FindChildComponent<engine::Label>(path)) {
        label->SetText(std::move(text));
    }
}

void SetLabelText(engine::GameObject* tr, std::string_view trName, const std::string& txt) {
    engine::GameObject* child = tr != nullptr ? tr->FindChild(trName) : nullptr;
    auto* label = child != nullptr ? child->GetComponent<engine::Label>() : nullptr;
    // When the text is unchanged the label is left alone, so markup is not switched on either.
    if (label != nullptr && label->Text() != txt) {
        label->SetMarkup(true);
        label->SetText(txt);
    }
}

void SetSpriteName(engine::GameObject* tr, std::string_view trName, const std::string& spriteName) {
    engine::GameObject* child = tr != nullptr ? tr->FindChild(trName) : nullptr;
    auto* sprite = child != nullptr ? child->GetComponent<engine::Sprite>() : nullptr;
    if (sprite != nullptr && sprite->SpriteName() != spriteName) {
        sprite->SetSpriteName(spriteName);
    }
}

float GetLabelTextWidth(engine::GameObject* tr, std::string_view trName) {
    engine::GameObject* child = tr != nullptr ? tr->FindChild(trName) : nullptr;
    auto* label = child != nullptr ? child->GetComponent<engine::Label>() : nullptr;
    // The -1 marks a missing object or label, which a caller can tell from a printed width of 0.
    return label != nullptr ? label->PrintedSize().x : -1.0f;
}

}  // namespace UIHelper

void UIApplyiPhoneX::Describe(engine::TypeBuilder<UIApplyiPhoneX>& type) {
    type.Field("mApplyAnchor", &UIApplyiPhoneX::mApplyAnchor);
}

void UIApplyiPhoneX::OnCreate() {
    if (auto* widget = GetComponent<engine::Widget>()) {
        widget->SetSafeAreaFlag(mApplyAnchor);
    }
}

void OpenURLOnClickTextList::Describe(engine::TypeBuilder<OpenURLOnClickTextList>& type) {
    type.Method("OnClick", &OpenURLOnClickTextList::OnClick);
}

void OpenURLOnClickTextList::OnClick() {
    auto* label = GetComponent<engine::Label>();
    if (label == nullptr) {
        return;
    }
    const std::string link = label->LinkUnderLastTouch();
    if (!link.empty()) {
        engine::Services().Get<DialogPort>().OpenUrl(link);
    }
}

std::shared_ptr<const engine::Image> UiMaterial::GetTexture(std::string_view property) const {
    auto it = textures.find(property);
    return it != textures.end() ? it->second : nullptr;
}

void UIMask::Describe(engine::TypeBuilder<UIMask>& type) {
    type.Field("material", &UIMask::materialName)
        .Field("shader", &UIMask::shaderName)
        .Field("clipTexture", &UIMask::clipTexturePath);
}

// Only stores the picture; the widget changes at the next UpdateShader. A picture set before
// OnStart wins over clipTexturePath, which is loaded only when none is set.
void UIMask::clipTexture(std::shared_ptr<const engine::Image> texture) {
    if (texture != mClipTexture) {
        mClipTexture = std::move(texture);
    }
}

void UIMask::OnStart() {
    if (!mClipTexture && !clipTexturePath.empty()) {
        mClipTexture = engine::Resources::Default().LoadImage(clipTexturePath);
        if (!mClipTexture) {
            engine::LogWarning("UIMask: the clip texture \"" + clipTexturePath +
                               "\" was not found");
        }
    }
    UpdateShader();
}

engine::Widget* UIMask::MaskedWidget() const {
    auto* texture = GetComponent<engine::Texture>();
    auto* sprite = GetComponent<engine::Sprite>();
    // The two tests are equal when the object has both components or neither; in both cases there
    // is no single widget to mask.
    if ((texture != nullptr) == (sprite != nullptr)) {
        return nullptr;
    }
    return texture != nullptr ? static_cast<engine::Widget*>(texture)
                              : static_cast<engine::Widget*>(sprite);
}

std::shared_ptr<const engine::Image> UIMask::MainTexture(engine::Widget& widget) const {
    if (auto* texture = dynamic_cast<engine::Texture*>(&widget)) {
        return texture->GetImage();
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(&widget)) {
        if (std::shared_ptr<const engine::Atlas> atlas = sprite->GetAtlas()) {
            // The atlas picture, kept alive by its atlas.
            return std::shared_ptr<const engine::Image>(atlas, &atlas->Texture());
        }
    }
    return nullptr;
}

void UIMask::UpdateShader() {
    if (shaderName.empty()) {
        return;
    }
    engine::Widget* widget = MaskedWidget();
    if (widget == nullptr) {
        return;
    }
    if (!mClipTexture) {
        // Back to what the widget drew with before the mask.
        widget->SetMaterial(mPrevMat);
        widget->SetAlphaMask(nullptr);
        mWidgetMaterial.reset();
        return;
    }
    // Once masked, the widget carries the name of mWidgetMaterial, which cannot be empty here
    // because shaderName is not. A repeated call therefore takes neither branch and only renews
    // the two textures and the alpha mask.
    if (widget->Material().empty()) {
        // A widget without a material draws with the kit's own shader: nothing to keep but that.
        mPrevShader.clear();
        mPrevMat.clear();
        mWidgetMaterial = std::make_shared<UiMaterial>();
        mWidgetMaterial->name = materialName.empty() ? shaderName : materialName;
        mWidgetMaterial->shader = shaderName;
        widget->SetMaterial(mWidgetMaterial->name);
    } else if (!mWidgetMaterial || mWidgetMaterial->name != widget->Material()) {
        // A material the layout gave the widget: it takes the two textures as it is.
        mWidgetMaterial = std::make_shared<UiMaterial>();
        mWidgetMaterial->name = widget->Material();
    }
    mWidgetMaterial->textures["_MainTex"] = MainTexture(*widget);
    mWidgetMaterial->textures["_Alpha"] = mClipTexture;
    // What the masking shader does: the widget's picture shows through the clip's alpha.
    widget->SetAlphaMask(mClipTexture);
}

void RegisterUiHelperComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<UIMask>();
    registry.Register<DepthSortRule>();
    registry.Register<UIApplyiPhoneX>();
    registry.Register<OpenURLOnClickTextList>();
}

}  // namespace pallamore
