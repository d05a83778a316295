// The art: drawings become pictures at their own size, a stretchable frame carries its border,
// the cache draws again exactly what changed, the atlases hold every sprite, and every picture
// the content and the interface name has its drawing.

#include "tools/artgen/art.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/tools/test_support.hpp"
#include "tools/artgen/request.hpp"
#include "tools/artgen/svg.hpp"

namespace pallamore::art {
namespace {

namespace fs = std::filesystem;
using engine::Color;

// Makes the parent folders first, since an ofstream creates no folder itself. The stream is a
// temporary, so it is flushed and closed when the statement ends and the drawing can be read back
// by the next line. An existing file is replaced, which the cache test needs to change a part.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A drawing: a 40 x 20 picture, red on the left half, half-transparent blue on the right.
constexpr const char* kHalves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
    R"(<rect width="20" height="20" fill="#e05a47"/>)"
    R"(<rect x="20" width="20" height="20" fill="#3d7bd9" fill-opacity="0.5"/></svg>)";

class ArtFolder : public testing::Test {
  protected:
    // Clears the folder before writing too, because a run that stopped halfway skips TearDown: a
    // cache left by it would turn drawn pictures into reused ones and upset the counts below.
    void SetUp() override {
        mFolder = content::test::ScratchDir("art_library");
        fs::remove_all(mFolder);
        Write(mFolder / "art/halves.svg", kHalves);
    }
    fs::path Art() const { return mFolder / "art"; }
    void TearDown() override { fs::remove_all(mFolder); }
    // Only names the path; the fixture does not create the folder.
    fs::path Cache() const { return mFolder / "cache"; }
    fs::path mFolder;
};

TEST_F(ArtFolder, DrawsADrawingAtItsSizeWithStraightColours) {
    Expected<engine::Image> image = RenderSvgFile(Art() / "halves.svg");
    ASSERT_TRUE(image) << image.Error();
    ASSERT_EQ(image.Value().Width(), 40);
    ASSERT_EQ(image.Value().Height(), 20);
    // #e05a47 is 224, 90, 71, and x = 5 lies inside the left rectangle, which spans 0 to 19.
    EXPECT_EQ(image.Value().GetPixel(5, 10), (Color{224, 90, 71, 255}));
    const Color blue = image.Value().GetPixel(30, 10);
    // Half of 255 is 127.5, so either rounding must pass. The blue of #3d7bd9 is 217; stored
    // multiplied by the alpha it would read about 109, far outside the tolerance of 2.
    EXPECT_NEAR(blue.a, 128, 1);
    EXPECT_NEAR(blue.b, 217, 2);  // not darkened by the alpha
}

TEST_F(ArtFolder, RefusesWhatIsNoDrawing) {
    Write(Art() / "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\"");
    Write(Art() / "huge.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"/>)");
    ArtLibrary library(Art(), {});
    // Three ways to fail: a tag that is never closed, a width of 100000, and a name without a
    // file.
    for (const char* name : {"broken", "huge", "absent"}) {
        Expected<Picture> picture = library.Load(name);
        ASSERT_FALSE(picture) << name;
        // The error has to name the file, so that a failure among many drawings can be traced to
        // one.
        EXPECT_NE(picture.Error().find(std::string(name) + ".svg"), std::string::npos)
            << picture.Error();
    }
}

// One number stands for all four sides and four numbers are kept in their order. Two numbers, a
// negative one or a word are refused rather than read as no border, while a root without the
// attribute is valid and gives zeros.
TEST(ArtBorder, ReadsTheRootElementsBorder) {
    const struct {
        const char* root;
        bool ok;
        // Compared only where ok is true; the zeros of the refused rows are fillers.
        int border[4];
    } cases[] = {
        {R"(<svg width="64">)", true, {0, 0, 0, 0}},
        {R"(<svg width="64" data-border="20">)", true, {20, 20, 20, 20}},
        {R"(<svg data-border = '1 2 3 4' width="64">)", true, {1, 2, 3, 4}},
        {R"(<svg data-border="1 2">)", false, {0, 0, 0, 0}},
        {R"(<svg data-border="-3">)", false, {0, 0, 0, 0}},
        {R"(<svg data-border="wide">)", false, {0, 0, 0, 0}},
        // Only the root's: a child's attribute is not the picture's border.
        {R"(<svg width="64"><g data-border="9"/>)", true, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Left uninitialised on purpose of the check below: it is read only after ParseBorder has
        // succeeded, so nothing is asserted about its contents after a refusal.
        int border[4];
        EXPECT_EQ(ParseBorder(c.root, border), c.ok) << c.root;
        if (c.ok) {
            EXPECT_TRUE(std::equal(border, border + 4, c.border)) << c.root;
        }
    }
}

// Three libraries work in turn on the same art and cache folders. Each one's counts cover its own
// loads, so they show what that library had to draw and what it found in the cache.
TEST_F(ArtFolder, CacheDrawsAgainOnlyWhatChanged) {
    Write(Art() / "parts/dot.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
          R"(<circle cx="4" cy="4" r="4" fill="#4caf50"/></svg>)");
    Write(Art() / "framed.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" data-border="4">)"
          R"(<image href="parts/dot.svg" width="16" height="16"/></svg>)");
    {
        // The scope ends this library before the next one starts, which leaves the second with
        // nothing but the cache folder to reuse.
        ArtLibrary first(Art(), Cache());
        ASSERT_TRUE(first.Load("halves"));
        ASSERT_TRUE(first.Load("framed"));
        // Two and not three: dot.svg is drawn as part of framed and does not count as a picture of
        // its own.
        EXPECT_EQ(first.DrawnCount(), 2);
    }
    ArtLibrary second(Art(), Cache());
    Expected<Picture> framed = second.Load("framed");
    ASSERT_TRUE(framed) << framed.Error();
    EXPECT_EQ(framed.Value().border[0], 4);  // the border comes with a cached picture too
    // The 8 x 8 dot is stretched to 16 x 16, so (8, 8) is its centre and shows the plain fill
    // #4caf50, which is 76, 175, 80.
    EXPECT_EQ(framed.Value().image.GetPixel(8, 8), (Color{76, 175, 80, 255}));
    ASSERT_TRUE(second.Load("halves"));
    EXPECT_EQ(second.DrawnCount(), 0);
    EXPECT_EQ(second.ReusedCount(), 2);
    // A change in a referenced part draws the picture that uses it again, and only that one.
    Write(Art() / "parts/dot.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
          R"(<circle cx="4" cy="4" r="4" fill="#e05a47"/></svg>)");
    // The text of framed.svg is the same as before; only the part it refers to differs. A cache
    // that looked at the picture's own file alone would hand out the green dot here.
    ArtLibrary third(Art(), Cache());
    framed = third.Load("framed");
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed.Value().image.GetPixel(8, 8), (Color{224, 90, 71, 255}));
    ASSERT_TRUE(third.Load("halves"));
    // framed is drawn again, halves is reused.
    EXPECT_EQ(third.DrawnCount(), 1);
    EXPECT_EQ(third.ReusedCount(), 1);
    // One cached picture per drawing: the old one is gone.
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(Cache())) {
        // rfind with position 0 can match only at the start, so this counts the file names
        // beginning with "framed-" and leaves out the one for halves.
        kept += entry.path().filename().string().rfind("framed-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(ArtFolder, AtlasPlacesEveryPictureAsDrawnWithoutOverlap) {
    Write(Art() / "frame.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" data-border="20">)"
          R"(<rect width="64" height="64" rx="16" fill="#fffaf2"/></svg>)");
    ArtLibrary library(Art(), {});
    // "plain" has no file in this folder and is made by code. "halves" is asked for twice, and
    // each request must get a sprite of its own.
    const std::vector<std::string> names = {"halves", "frame", "plain", "halves"};
    Expected<Atlas> atlas = BuildAtlas(library, names);
    ASSERT_TRUE(atlas) << atlas.Error();
    // Sprites answer the names by position, so the sizes must agree before the loop and the fixed
    // indices below may be used.
    ASSERT_EQ(atlas.Value().sprites.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const engine::RectI& r = atlas.Value().sprites[i].rect;
        EXPECT_EQ(atlas.Value().sprites[i].name, names[i]);
        EXPECT_LE(r.Right(), atlas.Value().image.Width());
        EXPECT_LE(r.Bottom(), atlas.Value().image.Height());
        // Looking only at earlier sprites compares each pair once: four names give six pairs.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_TRUE(r.Intersect(atlas.Value().sprites[j].rect).IsEmpty()) << i << " " << j;
        }
    }
    // Sprite 1 is frame with data-border 20, sprite 0 is halves without the attribute.
    EXPECT_EQ(atlas.Value().sprites[1].border[2], 20);
    EXPECT_EQ(atlas.Value().sprites[0].border[2], 0);
    // Cuts the second halves back out and compares it with the drawing itself, so a shift, a
    // scaling or a changed colour in the atlas would show.
    EXPECT_EQ(atlas.Value().image.Crop(atlas.Value().sprites[3].rect),
              library.Load("halves").Value().image);
    // The procedural square is white all over, so that a tint gives exactly the tint's colour.
    const engine::Image plain = atlas.Value().image.Crop(atlas.Value().sprites[2].rect);
    EXPECT_EQ(plain.GetPixel(0, 0), engine::colors::kWhite);
    EXPECT_EQ(plain.GetPixel(7, 7), engine::colors::kWhite);
    // A missing drawing fails the atlas with its name.
    Expected<Atlas> missing = BuildAtlas(library, {"halves", "nowhere"});
    // One absent name fails the whole atlas, although halves before it could be drawn.
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("nowhere"), std::string::npos);
}

TEST(ArtRequest, CoversTheContentAndTheInterface) {
    const auto content = content::LoadContent(content::test::RepoPath("content"));
    const ArtRequest request = RequestFor(content);
    // Holds the request to as many food pictures as the foods table has entries, so an added food
    // cannot be left out unnoticed.
    EXPECT_EQ(request.foodPictures.size(), content.tables.at("foods").size());
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(request.uiSprites, "icn_soundOff"));
    EXPECT_TRUE(has(request.uiSprites, "icn_menu_shop"));
    EXPECT_TRUE(has(request.backgrounds, "ground_region_1"));
    EXPECT_TRUE(has(request.backgrounds, "logo"));
    EXPECT_TRUE(has(request.chefSprites, "chef_korean_1"));
    EXPECT_TRUE(has(request.chefSprites, "chef_korean_anim4"));
    EXPECT_TRUE(has(request.chef2Sprites, "chef_star_anim1"));
    // The star chef belongs to the second chef list alone, whereas icn_res_1 below is expected in
    // both interface lists.
    EXPECT_FALSE(has(request.chefSprites, "chef_star_anim1"));
    EXPECT_TRUE(has(request.ui2Sprites, "icn_res_1"));
    EXPECT_TRUE(has(request.uiSprites, "icn_res_1"));
}

// Every picture of the game has its drawing in content/art (the white square aside), and each
// is drawn at the size the layouts place it by.
TEST(ArtContent, EveryPictureHasItsDrawing) {
    const fs::path contentDir = content::test::RepoPath("content");
    const ArtRequest request = RequestFor(content::LoadContent(contentDir));
    ArtLibrary library(content::ArtFolder(contentDir), {});
    // Goes through pointers to avoid copying the lists. Taking the address of EffectPictures() and
    // StorePictures() works only as long as they return references.
    for (const auto* list : {&request.foodPictures, &request.backgrounds, &request.uiSprites,
                             &request.ui2Sprites, &request.chefSprites, &request.chef2Sprites,
                             &request.guestPictures, &EffectPictures(), &StorePictures()}) {
        for (const std::string& name : *list) {
            // EXPECT keeps the loop going, so one run names every missing drawing. This checks
            // presence only; the table below loads a sample and measures it.
            EXPECT_TRUE(IsProcedural(name) || library.Has(name)) << name;
        }
    }
    const struct {
        const char* name;
        int width;
        int height;
    } sizes[] = {
        {"food_thai_3", 128, 128},      {"icn_food_korean_1", 96, 96}, {"chef_french_2", 128, 128},
        {"ui_icn_korea", 80, 80},       {"build_mx", 128, 128},        {"icn_gold", 64, 64},
        {"btn_expand", 240, 96},        {"guest_3", 96, 160},          {"store_cafe", 720, 277},
        {"ui_tutorial_finger", 72, 96}, {"ui_star32_2", 59, 32},
    };
    for (const auto& s : sizes) {
        Expected<Picture> picture = library.Load(s.name);
        // Has to stop the test on failure, as the next lines use the picture.
        ASSERT_TRUE(picture) << picture.Error();
        EXPECT_EQ(picture.Value().image.Width(), s.width) << s.name;
        EXPECT_EQ(picture.Value().image.Height(), s.height) << s.name;
    }
    EXPECT_EQ(library.Load("ui_chefList_bg").Value().border[0], 20);
}

}  // namespace
}  // namespace pallamore::art
