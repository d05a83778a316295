/*
 * Checks how an atlas is built from a JSON index and a picture, and how its sprites are then
 * looked up. A table of small indexes separates bad entries, which are dropped while the atlas
 * still loads, from bad documents, which give null and an error text. Further tests cover borders,
 * name ordering and loading from disk.
 */
#include "engine/ui/atlas.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

struct IndexCase {
    const char* name;
    const char* json;
    bool loads;
    std::vector<std::string> sprites;
};

class AtlasIndex : public testing::TestWithParam<IndexCase> {};

// The picture is 64 x 32. A sprite at x = 60 with width 8 would end at 68 and is dropped, while
// one of exactly 64 x 32 fits. An entry with a missing size or a negative position is dropped too,
// even if that leaves the atlas empty.
TEST_P(AtlasIndex, ReadsWhatFitsThePicture) {
    std::string error;
    auto atlas = Atlas::FromJson("test", GetParam().json, Image(64, 32), &error);
    ASSERT_EQ(atlas != nullptr, GetParam().loads) << error;
    if (atlas) {
        EXPECT_EQ(atlas->SpriteNames(), GetParam().sprites);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasIndex,
    testing::Values(
        IndexCase{"good", R"({"sprites": {"a": {"x": 0, "y": 0, "w": 8, "h": 8}}})", true, {"a"}},
        IndexCase{"outside dropped",
                  R"({"sprites": {"a": {"x": 60, "y": 0, "w": 8, "h": 8},
                                  "b": {"x": 0, "y": 0, "w": 64, "h": 32}}})",
                  true,
                  {"b"}},
        IndexCase{"missing keys dropped",
                  R"({"sprites": {"a": {"x": 0, "y": 0, "w": 8}, "b": {"x": -1, "y": 0, "w": 1,
                    "h": 1}}})",
                  true,
                  {}},
        IndexCase{"not json", "{sprites", false, {}},
        IndexCase{"no sprites", R"({"frames": {}})", false, {}}),
    [](const auto& param) {
        // The case names contain spaces, which test names may not, so they become underscores.
        std::string name = param.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(Atlas, BordersAndFrameOrder) {
    auto atlas = Atlas::FromJson("t", R"({"sprites": {
        "box": {"x": 0, "y": 0, "w": 16, "h": 16, "border": [2, 3, 4, 5]},
        "run_10": {"x": 0, "y": 0, "w": 1, "h": 1}, "run_2": {"x": 0, "y": 0, "w": 1, "h": 1},
        "run_1": {"x": 0, "y": 0, "w": 1, "h": 1}, "runner": {"x": 0, "y": 0, "w": 1, "h": 1}}})",
                                 Image(16, 16));
    ASSERT_NE(atlas, nullptr);
    const AtlasSprite* box = atlas->Find("box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasBorder());
    // The border list puts top second and bottom fourth: [2, 3, 4, 5] gives 3 and 5.
    EXPECT_EQ(box->borderTop, 3);
    EXPECT_EQ(box->borderBottom, 5);
    // Numbers are ordered by value: plain string order would put run_10 before run_2. "runner"
    // lacks the underscore and does not match the prefix.
    EXPECT_EQ(atlas->NamesWithPrefix("run_"),
              (std::vector<std::string>{"run_1", "run_2", "run_10"}));
}

TEST(Atlas, LoadsTheFixtureFiles) {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    // Without the variable the fixtures are looked up from the working directory, so the test must
    // then run from the source root.
    const std::string root = dir != nullptr ? dir : ".";
    std::string error;
    auto atlas = Atlas::LoadFiles(root + "/tests/engine/ui/fixtures/UI/Atlas_Test", &error);
    ASSERT_NE(atlas, nullptr) << error;
    EXPECT_EQ(atlas->Texture().Width(), 64);
    EXPECT_TRUE(atlas->Has("coin_anim2"));
    EXPECT_FALSE(atlas->Has("frame_2"));
    EXPECT_EQ(Atlas::LoadFiles(root + "/tests/engine/ui/fixtures/UI/None", &error), nullptr);
}

}  // namespace
}  // namespace engine
