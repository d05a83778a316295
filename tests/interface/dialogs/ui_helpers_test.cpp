#include "interface/dialogs/ui_helpers.hpp"

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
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
    engine::Widget& caption = add("Caption", root, "Font Material");
    engine::Widget& frame = add("Frame", root, "Atlas");
    GameObject& skipped = world.CreateObject("DialogBase", &root);
    engine::Widget& hidden = add("Hidden", skipped, "Atlas");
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
}

TEST(UIHelper, SettersAndWidth) {
    engine::World world;
    GameObject& root = world.CreateObject("Root");
    auto& label = world.CreateObject("Txt", &root).AddComponent<engine::Label>();
    UIHelper::SetLabelText(&root, "Txt", "[ff0000]hi[-]");
    EXPECT_TRUE(label.Markup());
    EXPECT_EQ(label.PlainText(), "hi");
    UIHelper::SetLabelText(&root, "Missing", "x");
    EXPECT_EQ(UIHelper::GetLabelTextWidth(&root, "Missing"), -1.0f);
    EXPECT_GT(UIHelper::GetLabelTextWidth(&root, "Txt"), 0.0f);
    auto& sprite = world.CreateObject("Img", &root).AddComponent<engine::Sprite>();
    UIHelper::SetSpriteName(&root, "Img", "icn_gold");
    EXPECT_EQ(sprite.SpriteName(), "icn_gold");
}

}  // namespace
}  // namespace pallamore
