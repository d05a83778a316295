#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "engine/render/canvas.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

// The gallery layout (resources/Gallery/Gallery.json) with the test atlas of the fixtures,
// rendered headless.
class Gallery : public testing::Test {
  protected:
    void SetUp() override {
        RegisterUiComponents();
        Resources::Default().SetSearchRoots(
            {SourceDir() / "tests/engine/ui/fixtures", SourceDir() / "resources"});
        Resources::Default().ClearCache();
        AtlasCache::Clear();
        root = Resources::Default().Instantiate("Gallery/Gallery", nullptr);
        ASSERT_NE(root, nullptr) << "resources/Gallery/Gallery.json did not load";
        UiTesting::RunFrames(world, 2);
        auto* list = world.FindPath("Gallery/List")->GetComponent<ScrollView>();
        ASSERT_NE(list, nullptr);
        list->InvalidateBounds();
        list->SetDragAmount(0.0f, 0.5f, false);
        // One file per test: ctest may run the cases in parallel.
        out = fs::temp_directory_path() /
              (std::string("pallamore_gallery_") +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        std::string error;
        ASSERT_TRUE(UiTesting::RenderToPng(world, out, &error)) << error;
        auto image = Image::LoadFile(out, &error);
        ASSERT_TRUE(image) << error;
        frame = std::move(*image);
    }
    // The pixel at UI coordinates (origin at the centre, y up).
    Color At(float x, float y) const {
        return frame.GetPixel(static_cast<int>(360.0f + x), static_cast<int>(640.0f - y));
    }

    World world;
    GameObject* root = nullptr;
    fs::path out;
    Image frame;
};

TEST_F(Gallery, PanelsDrawInDepthOrderAndClip) {
    // Where the two panels overlap, the front one's green dot (depth 2) covers the back (red).
    const Color overlap = At(70, 250);
    EXPECT_GT(overlap.g, overlap.r);
    // Inside the back panel's clip only: red.
    const Color back = At(-200, 350);
    EXPECT_GT(back.r, 150);
    EXPECT_LT(back.g, 100);
    // The big red sprite reaches to x = -360 but the clip ends at x = -290: background there.
    const Color clipped = At(-320, 350);
    EXPECT_LT(clipped.r, 100);
}

TEST_F(Gallery, FilledBarShowsItsAmount) {
    // The bar spans x -250 .. 250 and is 65 % filled: blue up to x = 75.
    const Color filled = At(50, -120);
    EXPECT_GT(filled.b, 150);
    const Color empty = At(120, -120);
    EXPECT_LT(empty.b, 100);
}

TEST_F(Gallery, MarkedUpLabelsAndScrolledList) {
    // Some bright red pixels in the first word of the marked-up line.
    int red = 0;
    for (int x = -340; x < -200; ++x) {
        for (int y = 45; y < 80; ++y) {
            const Color c = At(static_cast<float>(x), static_cast<float>(y));
            red += (c.r > 200 && c.g < 140) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
    const auto probe = UiTesting::Probe(world, "Gallery/Labels/Marked");
    ASSERT_TRUE(probe.plainText.has_value());
    EXPECT_EQ(*probe.plainText, "red and green blue back plain");
    // The list scrolled half way: its content moved up, the clip offset moved back.
    const auto list = UiTesting::Probe(world, "Gallery/List");
    EXPECT_GT(list.localPosition.y, -430.0f + 100.0f);
    EXPECT_NE(UiTesting::DumpTree(world).find("Row 9"), std::string::npos);
    std::cout << "gallery frame: " << out.string() << "\n";
}

TEST_F(Gallery, MissingSpritesDrawNothingWithOneDiagnostic) {
    ScopedLogCapture log;
    auto* sprite = world.FindPath("Gallery/Bars/Radial")->GetComponent<Sprite>();
    sprite->SetSpriteName("no_such_sprite");
    sprite->SetAtlas("UI/Atlas_Test");
    EXPECT_FALSE(sprite->AtlasHas("no_such_sprite"));
    EXPECT_TRUE(sprite->AtlasHas("dot"));
    Canvas canvas(720, 1280);
    UiSystem::Of(world).Draw(canvas);
    UiSystem::Of(world).Draw(canvas);
    int lines = 0;
    for (const auto& record : log.Records()) {
        lines += record.line.find("no_such_sprite") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    sprite->SetAtlas("UI/No_Atlas");
    UiSystem::Of(world).Draw(canvas);
    EXPECT_TRUE(log.Contains("UI/No_Atlas"));
}

}  // namespace
}  // namespace engine
