/*
 * Checks that EngineResourceProvider turns files on disk into assets of the right kind. The
 * fixture writes a small folder tree under the system's temp folder and makes it the one search
 * root of an engine::Resources; each test then builds a provider on that object and asks for paths
 * without extensions. The last test goes through the ResourceManager singleton, which outlives the
 * test, so it has to put the earlier provider back.
 */
#include "core/gamedata/engine_resource_provider.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/image.hpp"
#include "engine/scene/resources.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;

class EngineResourceProviderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own name is part of the folder name, so tests of this fixture do not share
        // files even when they run side by side.
        mRoot = fs::temp_directory_path() /
                ("pallamore-provider-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that stopped before TearDown may have left under the same
        // name.
        fs::remove_all(mRoot);
        Write("CommonData/gamedata.pb", std::string("\x08\x01", 2));
        Write("Store/store_korean.json", R"({"name": "store_korean"})");
        engine::Image picture(4, 4);
        // Write makes parent folders itself, but the pictures are saved without it, so their
        // folders are made first.
        fs::create_directories(mRoot / "Food/Src");
        fs::create_directories(mRoot / "UI");
        ASSERT_TRUE(picture.SavePng(mRoot / "Food/Src/food_1.png"));
        ASSERT_TRUE(picture.SavePng(mRoot / "UI/Atlas_T.png"));
        // The sprite "b" stands before "a" here, while the atlas test expects {"a", "b"}: the
        // names come back sorted, not in file order.
        Write(
            "UI/Atlas_T.atlas.json",
            R"({"sprites": {"b": {"x": 0, "y": 0, "w": 2, "h": 2}, "a": {"x": 2, "y": 2, "w": 2, "h": 2}}})");
        mResources.SetSearchRoots({mRoot});
    }
    void TearDown() override { fs::remove_all(mRoot); }

    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((mRoot / relative).parent_path());
        // Binary mode keeps the bytes as given on each platform. The stream is a temporary, so it
        // is flushed and closed when the statement ends.
        std::ofstream(mRoot / relative, std::ios::binary) << text;
    }

    fs::path mRoot;
    engine::Resources mResources;
};

TEST_F(EngineResourceProviderTest, FindsEachKindByItsFiles) {
    EngineResourceProvider provider(mResources);
    struct Case {
        const char* path;
        AssetKind asked;
        bool found;
        AssetKind kind;
    };
    // The files beside a path decide its kind: .pb gives Text, .json ObjectTemplate, .png Sprite,
    // and a .png with an .atlas.json Atlas. Any takes the kind that is there, while a file of
    // another kind than the one asked counts as not found. The last two rows leave the root with
    // ".." or start with a slash, and find nothing although gamedata exists. The kind column is
    // not read in rows that find nothing.
    const Case cases[] = {
        {"CommonData/gamedata", AssetKind::Text, true, AssetKind::Text},
        {"CommonData/gamedata", AssetKind::Any, true, AssetKind::Text},
        {"CommonData/gamedata", AssetKind::Sprite, false, AssetKind::Any},
        {"Store/store_korean", AssetKind::ObjectTemplate, true, AssetKind::ObjectTemplate},
        {"Store/store_korean", AssetKind::Text, false, AssetKind::Any},
        {"Food/Src/food_1", AssetKind::Sprite, true, AssetKind::Sprite},
        {"Food/Src/food_2", AssetKind::Sprite, false, AssetKind::Any},
        {"UI/Atlas_T", AssetKind::Atlas, true, AssetKind::Atlas},
        {"UI/Atlas_T", AssetKind::Any, true, AssetKind::Atlas},
        {"../CommonData/gamedata", AssetKind::Text, false, AssetKind::Any},
        {"/CommonData/gamedata", AssetKind::Any, false, AssetKind::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto asset = provider.Find(c.path, c.asked);
        ASSERT_EQ(asset != nullptr, c.found);
        if (asset) {
            EXPECT_EQ(asset->kind, c.kind);
            // The asset keeps the path as it was asked for, without search root or extension.
            EXPECT_EQ(asset->path, c.path);
        }
    }
}

TEST_F(EngineResourceProviderTest, TextCarriesTheFileBytesAndAtlasItsSpriteNames) {
    EngineResourceProvider provider(mResources);
    const auto text = provider.Find("CommonData/gamedata", AssetKind::Text);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->bytes, (std::vector<std::uint8_t>{0x08, 0x01}));
    const auto atlas = provider.Find("UI/Atlas_T", AssetKind::Atlas);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteNames, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EngineResourceProviderTest, ResourceManagerLoadsThroughIt) {
    // SetProvider hands back the provider it replaces. The checks below are EXPECT, not ASSERT, so
    // that a failure still reaches the line that restores it.
    auto previous = ResourceManager::instance().SetProvider(
        std::make_shared<EngineResourceProvider>(mResources));
    EXPECT_TRUE(ResourceManager::instance().Load("Food/Src/food_1", AssetKind::Sprite));
    EXPECT_FALSE(ResourceManager::instance().Load("Food/Src/missing", AssetKind::Sprite));
    ResourceManager::instance().SetProvider(previous);
}

}  // namespace
}  // namespace pallamore
