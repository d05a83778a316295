/*
 * Checks three helpers on hand-built object trees: the rule that numbers widget depths by tree
 * order, the label and sprite setters that look a child up by name, and the mask that puts a clip
 * texture on a widget's material. The mask tests share one order of calls: hand over the clip with
 * clipTexture, then call UpdateShader, which does the work. MaskFixture builds the masked object
 * with a texture, a sprite or both, since the mask acts on an object with exactly one of them. The
 * last test loads a layout instead and lets a frame apply the mask.
 */
#include "interface/dialogs/ui_helpers.hpp"

#include <gtest/gtest.h>

#include "engine/system/log.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/image.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/ui/widget.hpp"

namespace pallamore {
namespace {

using engine::GameObject;

TEST(DepthSortRule, TextAboveEverythingAndOnlyOnce) {
    engine::World world;
    GameObject& root = world.CreateObject("Root");
    auto& rule = root.AddComponent<DepthSortRule>();
    auto add = [&](const char* name, GameObject& parent, const char* material) -> engine::Widget& {
        auto& widget = world.CreateObject(name, &parent).AddComponent<engine::Sprite>();
        widget.SetMaterial(material);
        return widget;
    };
    // The caption comes first in the tree and so gets the lowest number; if it were not lifted to
    // 2 + 1 = 3, both sprites would cover it.
    engine::Widget& caption = add("Caption", root, "Font Material");
    engine::Widget& frame = add("Frame", root, "Atlas");
    GameObject& skipped = world.CreateObject("DialogBase", &root);
    engine::Widget& hidden = add("Hidden", skipped, "Atlas");
    // A depth the numbering from 0 would not reach here shows whether the sub-tree was touched.
    hidden.SetDepth(77);
    engine::Widget& icon = add("Icon", frame.Owner(), "Atlas");

    rule.Refresh(0, nullptr);
    // Tree order: Caption 0, Frame 1, Icon 2; text lifted above the highest material (2).
    EXPECT_EQ(frame.Depth(), 1);
    EXPECT_EQ(icon.Depth(), 2);
    EXPECT_EQ(caption.Depth(), 3);
    EXPECT_EQ(hidden.Depth(), 77) << "a DialogBase sub-tree is left alone";
    frame.SetDepth(50);
    rule.Refresh(0, nullptr);
    EXPECT_EQ(frame.Depth(), 50) << "the rule runs once";

    // The diagnostics: the recorded materials, one line each, and the indentation helper.
    engine::ScopedLogCapture log;
    // Frame and Icon share the "Atlas" line, where Icon's 2 has replaced Frame's 1. The font line
    // still reads 0, the depth before the lift to 3.
    rule.LogDic();
    EXPECT_TRUE(log.Contains("Atlas:2"));  // the last depth given to a material is kept
    EXPECT_TRUE(log.Contains("Font Material:0"));
    EXPECT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(DepthSortRule::DepthToTab(3), "\t\t\t");
    EXPECT_EQ(DepthSortRule::DepthToTab(0), "");
}

TEST(UIHelper, SettersAndWidth) {
    engine::World world;
    GameObject& root = world.CreateObject("Root");
    auto& label = world.CreateObject("Txt", &root).AddComponent<engine::Label>();
    // The setter switches markup on, so the colour tags are left out of the plain text.
    UIHelper::SetLabelText(&root, "Txt", "[ff0000]hi[-]");
    EXPECT_TRUE(label.Markup());
    EXPECT_EQ(label.PlainText(), "hi");
    // A missing child is passed over without a crash, and the width query reports it as -1, which
    // a real width cannot be.
    UIHelper::SetLabelText(&root, "Missing", "x");
    EXPECT_EQ(UIHelper::GetLabelTextWidth(&root, "Missing"), -1.0f);
    EXPECT_GT(UIHelper::GetLabelTextWidth(&root, "Txt"), 0.0f);
    auto& sprite = world.CreateObject("Img", &root).AddComponent<engine::Sprite>();
    UIHelper::SetSpriteName(&root, "Img", "icn_gold");
    EXPECT_EQ(sprite.SpriteName(), "icn_gold");
}

// An object with the chosen widgets and a mask of the "Masked Alpha" shader.
struct MaskFixture {
    // The flags pick the widgets; the mask is added after them, and the members below are ready
    // before this body runs.
    MaskFixture(bool texture, bool sprite) {
        GameObject& object = world.CreateObject("Masked");
        if (texture) {
            textureWidget = &object.AddComponent<engine::Texture>();
            textureWidget->SetImage(picture);
        }
        if (sprite) {
            spriteWidget = &object.AddComponent<engine::Sprite>();
        }
        mask = &object.AddComponent<UIMask>();
        mask->materialName = "UI Mask";
        mask->shaderName = "Masked Alpha";
    }
    // Meant for an object with one widget: with both it would return the texture, with none a null
    // pointer.
    engine::Widget* Only() const {
        return textureWidget != nullptr ? static_cast<engine::Widget*>(textureWidget)
                                        : static_cast<engine::Widget*>(spriteWidget);
    }

    engine::World world;
    std::shared_ptr<const engine::Image> picture =
        std::make_shared<const engine::Image>(4, 4, engine::colors::kWhite);
    std::shared_ptr<const engine::Image> clip = std::make_shared<const engine::Image>(4, 4);
    engine::Texture* textureWidget = nullptr;
    engine::Sprite* spriteWidget = nullptr;
    UIMask* mask = nullptr;
};

TEST(UIMask, MasksOneWidgetAndGivesItsMaterialBack) {
    struct Case {
        const char* name;
        bool texture, sprite, masked;
    };
    for (const Case& c :
         {Case{"texture alone", true, false, true}, Case{"sprite alone", false, true, true},
          Case{"both widgets", true, true, false}}) {
        SCOPED_TRACE(c.name);
        MaskFixture f(c.texture, c.sprite);
        f.mask->clipTexture(f.clip);
        f.mask->UpdateShader();
        // With both widgets the mask has no single target, so neither material name is set and no
        // material is made.
        if (!c.masked) {
            EXPECT_EQ(f.mask->WidgetMaterial(), nullptr);
            EXPECT_EQ(f.textureWidget->Material(), "");
            EXPECT_EQ(f.spriteWidget->Material(), "");
            continue;
        }
        const auto material = f.mask->WidgetMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(f.Only()->Material(), "UI Mask");
        EXPECT_EQ(material->shader, "Masked Alpha");
        EXPECT_EQ(material->GetTexture("_Alpha"), f.clip);
        // The picture is checked just for the texture, which was given one; the sprite has no
        // image of its own here.
        if (c.texture) {
            EXPECT_EQ(material->GetTexture("_MainTex"), f.picture);
        }
        // A second update keeps the material and takes the new clip texture.
        auto other = std::make_shared<const engine::Image>(2, 2);
        f.mask->clipTexture(other);
        EXPECT_EQ(material->GetTexture("_Alpha"), f.clip) << "the setter alone changes nothing";
        f.mask->UpdateShader();
        // The same object is reused, so the pointer taken before the update sees the new clip.
        EXPECT_EQ(f.mask->WidgetMaterial(), material);
        EXPECT_EQ(material->GetTexture("_Alpha"), other);
        // Without a clip texture the widget draws as before the mask.
        f.mask->clipTexture(nullptr);
        f.mask->UpdateShader();
        EXPECT_EQ(f.Only()->Material(), "");
        EXPECT_EQ(f.mask->WidgetMaterial(), nullptr);
    }
}

TEST(UIMask, EdgesLeaveTheWidgetAlone) {
    {
        SCOPED_TRACE("no masking shader");
        MaskFixture f(true, false);
        // Without a shader name the mask cannot build a material, and the clip is ignored.
        f.mask->shaderName.clear();
        f.mask->clipTexture(f.clip);
        f.mask->UpdateShader();
        EXPECT_EQ(f.textureWidget->Material(), "");
        EXPECT_EQ(f.mask->WidgetMaterial(), nullptr);
    }
    {
        SCOPED_TRACE("a material from the layout keeps its name and takes the textures");
        MaskFixture f(false, true);
        f.spriteWidget->SetMaterial("Atlas Masked");
        f.mask->clipTexture(f.clip);
        f.mask->UpdateShader();
        EXPECT_EQ(f.spriteWidget->Material(), "Atlas Masked");
        ASSERT_NE(f.mask->WidgetMaterial(), nullptr);
        EXPECT_EQ(f.mask->WidgetMaterial()->GetTexture("_Alpha"), f.clip);
    }
}

TEST(UIMask, LayoutMaskAppliesBeforeTheFirstFrame) {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    const std::filesystem::path source = dir != nullptr ? dir : std::filesystem::current_path();
    // Both registrations come before Instantiate, which needs them to create the texture and the
    // mask named in the layout.
    engine::RegisterUiComponents();
    RegisterUiHelperComponents();
    engine::Resources::Default().SetSearchRoots({source / "tests/interface/dialogs/fixtures"});
    engine::Resources::Default().ClearCache();
    engine::World world;
    GameObject* object = engine::Resources::Default().Instantiate("Test/MaskedTexture", nullptr);
    ASSERT_NE(object, nullptr);
    auto* mask = object->GetComponent<UIMask>();
    ASSERT_NE(mask, nullptr);
    // UpdateShader is not called here; the first frame has to do it with the clip set after
    // loading.
    mask->clipTexture(std::make_shared<const engine::Image>(2, 2));
    engine::UiTesting::RunFrames(world, 1);
    auto* texture = object->GetComponent<engine::Texture>();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Material(), "UI Mask");
}

}  // namespace
}  // namespace pallamore
