// The generated art: the same names give the same pixels, pictures keep their style, and the
// atlases hold every sprite the content and the interface name.

#include "tools/artgen/art.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/test_support.hpp"
#include "tools/artgen/request.hpp"

namespace pallamore::art {
namespace {

using engine::Color;

TEST(ArtGen, DrawingIsDeterministic) {
    EXPECT_EQ(DrawFoodPicture("food_thai_3"), DrawFoodPicture("food_thai_3"));
    EXPECT_EQ(DrawBackground("ground_region_2"), DrawBackground("ground_region_2"));
    int a[4];
    int b[4];
    EXPECT_EQ(DrawSprite("chef_korean_2", a), DrawSprite("chef_korean_2", b));
    EXPECT_NE(DrawFoodPicture("food_thai_3"), DrawFoodPicture("food_thai_4"));
}

// Pixel probes: the centre of a rank-1 dish is the cuisine's colour on a plate with a
// transparent corner; the cuisine colours tell the dishes apart.
TEST(ArtGen, FoodPicturesUseTheCuisineColourOnAPlate) {
    const struct {
        const char* name;
        Color centre;
    } cases[] = {
        {"food_korean_1", {224, 90, 71, 255}},
        {"food_italian_1", {76, 175, 80, 255}},
        {"food_mexican_1", {31, 163, 138, 255}},
    };
    for (const auto& c : cases) {
        const engine::Image image = DrawFoodPicture(c.name);
        ASSERT_EQ(image.Width(), 128);
        ASSERT_EQ(image.Height(), 128);
        EXPECT_EQ(image.GetPixel(72, 78), c.centre) << c.name;
        EXPECT_EQ(image.GetPixel(0, 0).a, 0) << c.name;
        EXPECT_EQ(image.GetPixel(64, 20), (Color{250, 248, 242, 255})) << c.name;  // the plate
    }
}

TEST(ArtGen, StretchableSpritesCarryABorder) {
    int border[4];
    const engine::Image frame = DrawSprite("ui_cntns_bg_bl", border);
    EXPECT_EQ(border[0], 20);
    EXPECT_EQ(border[3], 20);
    EXPECT_EQ(frame.GetPixel(32, 30).a, 255);
    DrawSprite("icn_gold", border);
    EXPECT_EQ(border[0], 0);
}

TEST(ArtGen, AtlasPlacesEverySpriteWithoutOverlap) {
    const std::vector<std::string> names = {"icn_gold",      "ui_star_1",   "icn_food_korean_1",
                                            "ui_rect_rnd10", "chef_thai_3", "icn_quest_chat_count"};
    const Atlas atlas = BuildAtlas(names);
    ASSERT_EQ(atlas.sprites.size(), names.size());
    for (std::size_t i = 0; i < atlas.sprites.size(); ++i) {
        const engine::RectI& r = atlas.sprites[i].rect;
        EXPECT_EQ(atlas.sprites[i].name, names[i]);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.Right(), atlas.image.Width());
        EXPECT_LE(r.Bottom(), atlas.image.Height());
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_TRUE(r.Intersect(atlas.sprites[j].rect).IsEmpty())
                << names[i] << " overlaps " << names[j];
        }
    }
    // The sprite's pixels are those drawn alone.
    int border[4];
    const engine::Image gold = DrawSprite("icn_gold", border);
    const engine::RectI& r = atlas.sprites[0].rect;
    EXPECT_EQ(atlas.image.Crop(r), gold);
}

// The world's pictures: their size, a solid probe where the shape is and a clear corner; the
// plain square is white all over so that a tint gives exactly the tint's colour.
TEST(ArtGen, WorldPicturesHaveTheirShapeOnAClearGround) {
    const struct {
        const char* name;
        int width;
        int height;
        int probeX;
        int probeY;
        Color probe;
    } cases[] = {
        {"plain", 8, 8, 4, 4, {255, 255, 255, 255}},
        {"cloud", 220, 110, 124, 50, {255, 255, 255, 255}},
        {"btn_expand", 240, 96, 30, 52, {255, 255, 255, 255}},  // the plus badge
        {"bulldozer", 200, 140, 88, 60, {250, 186, 40, 255}},   // the cabin
    };
    for (const auto& c : cases) {
        const auto& names = EffectPictures();
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end()) << c.name;
        const engine::Image image = DrawEffectPicture(c.name);
        ASSERT_EQ(image.Width(), c.width) << c.name;
        ASSERT_EQ(image.Height(), c.height) << c.name;
        EXPECT_EQ(image.GetPixel(c.probeX, c.probeY), c.probe) << c.name;
        if (std::string(c.name) != "plain") {
            EXPECT_EQ(image.GetPixel(0, 0).a, 0) << c.name;
            EXPECT_EQ(image.GetPixel(c.width - 1, 0).a, 0) << c.name;
        }
    }
}

TEST(ArtGen, RequestCoversTheContent) {
    const auto content = content::LoadContent(content::test::RepoPath("content"));
    const ArtRequest request = RequestFor(content);
    EXPECT_EQ(request.foodPictures.size(), content.tables.at("foods").size());
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(request.uiSprites, "icn_soundOff"));
    EXPECT_TRUE(has(request.uiSprites, "bttn_swpBG_1"));
    EXPECT_TRUE(has(request.backgrounds, "ground_region_1"));
    EXPECT_TRUE(has(request.chefSprites, "chef_korean_1"));
    EXPECT_TRUE(has(request.chefSprites, "chef_korean_idle"));
    EXPECT_TRUE(has(request.chefSprites, "chef_korean_anim4"));
    EXPECT_TRUE(has(request.chef2Sprites, "chef_star_anim1"));
    EXPECT_TRUE(has(request.ui2Sprites, "icn_res_1"));
}

}  // namespace
}  // namespace pallamore::art
