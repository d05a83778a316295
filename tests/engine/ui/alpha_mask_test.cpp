// A widget's alpha mask on screen: the texture shows through the mask's alpha, stretched over the
// widget's rectangle.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/world.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {
namespace {

// A 4 x 2 texture in the middle of the default UI view (1 unit per pixel, origin at the centre:
// screen pixels 358..361, rows 639..640) under a mask of two texels, alpha 255 and 0: the pixel
// centres fall at mask positions -0.25, 0.25, 0.75, 1.25 -> 255, 191, 64, 0.
TEST(WidgetAlphaMask, TextureShowsThroughTheMask) {
    World world;
    auto& root = GameObject::Create("UI Root");
    root.AddComponent<Panel>();
    auto& photo = GameObject::Create("Photo", &root);
    auto& texture = photo.AddComponent<Texture>();
    texture.SetSize(4, 2);
    texture.SetImage(std::make_shared<const Image>(2, 2, colors::kWhite));
    auto mask = std::make_shared<Image>(2, 1);
    mask->SetPixel(0, 0, Color{0, 0, 0, 255});
    mask->SetPixel(1, 0, Color{0, 0, 0, 0});
    texture.SetAlphaMask(mask);

    Canvas canvas(720, 1280);
    canvas.Clear(colors::kBlack);
    UiSystem::Of(world).Draw(canvas);
    const Image& shot = canvas.Target();
    EXPECT_EQ(shot.GetPixel(358, 639), colors::kWhite);
    EXPECT_EQ(shot.GetPixel(359, 640), (Color{191, 191, 191, 255}));
    EXPECT_EQ(shot.GetPixel(360, 639), (Color{64, 64, 64, 255}));
    EXPECT_EQ(shot.GetPixel(361, 639), colors::kBlack);

    // Without the mask the whole picture is back.
    texture.SetAlphaMask(nullptr);
    canvas.Clear(colors::kBlack);
    UiSystem::Of(world).Draw(canvas);
    EXPECT_EQ(canvas.Target().GetPixel(361, 639), colors::kWhite);
}

}  // namespace
}  // namespace engine
