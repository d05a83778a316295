// Reads every source of the layers and fails on an include against the layer order: base at the
// bottom (it includes nothing of ours), then engine and data (neither includes the other), then
// platform, core, interface, online, with tools and app on top (neither includes the other).
// Tests and benchmarks may include anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    const char* name;
    int rank;
};

constexpr Layer kLayers[] = {
    {"base", 0},      {"engine", 1}, {"data", 1},  {"platform", 2}, {"core", 3},
    {"interface", 4}, {"online", 5}, {"tools", 6}, {"app", 6},
};

std::optional<Layer> LayerOf(const std::string& path) {
    const std::string top = path.substr(0, path.find('/'));
    for (const Layer& layer : kLayers) {
        if (top == layer.name) {
            return layer;
        }
    }
    return std::nullopt;
}

// Whether a file of layer `from` may include a header of layer `to`: its own layer or a lower one.
bool MayInclude(const std::string& fromPath, const std::string& includePath) {
    const auto from = LayerOf(fromPath);
    const auto to = LayerOf(includePath);
    if (!from || !to) {
        return true;  // system headers, tests, benchmarks, generated headers outside the layers
    }
    return std::string(from->name) == to->name || to->rank < from->rank;
}

// The quoted path of an #include line, or empty.
std::string IncludedPath(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return {};
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return {};
    }
    const std::size_t open = line.find('"', at + 7);
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

TEST(LayerOrder, IncludeLinesAreRead) {
    EXPECT_EQ(IncludedPath("#include \"core/world/store.hpp\""), "core/world/store.hpp");
    EXPECT_EQ(IncludedPath("  #  include \"a/b.hpp\"  // why"), "a/b.hpp");
    EXPECT_EQ(IncludedPath("#include <vector>"), "");
    EXPECT_EQ(IncludedPath("// #include \"core/x.hpp\""), "");
}

TEST(LayerOrder, RuleAllowsOnlyTheOwnLayerAndLowerOnes) {
    struct Case {
        const char* from;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"core/world/store.cpp", "core/player/user_data_manager.hpp", true},
        {"core/world/store.cpp", "engine/scene/world.hpp", true},
        {"core/world/store.cpp", "data/records/records.hpp", true},
        {"core/world/store.cpp", "interface/hud/game_ui.hpp", false},
        {"engine/scene/world.cpp", "data/codec/serializer.hpp", false},
        {"engine/system/file_system.hpp", "base/status.hpp", true},
        {"data/codec/serializer.hpp", "base/status.hpp", true},
        {"base/status.hpp", "engine/system/log.hpp", false},
        {"base/status.hpp", "data/records/records.hpp", false},
        {"data/codec/serializer.cpp", "engine/system/log.hpp", false},
        {"platform/native/device_id.cpp", "core/gamedata/constants.hpp", false},
        {"online/components/online_components.cpp", "interface/hud/game_ui.hpp", true},
        {"interface/hud/game_ui.cpp", "online/components/online_components.hpp", false},
        {"tools/pallamore-data/main.cpp", "app/game_components.hpp", false},
        {"app/main.cpp", "online/components/online_components.hpp", true},
        {"app/main.cpp", "tools/pallamore-data/content.hpp", false},
        {"tests/core/world/game_scene_test.cpp", "app/game_components.hpp", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayInclude(c.from, c.include), c.allowed) << c.from << " -> " << c.include;
    }
}

TEST(LayerOrder, NoSourceIncludesAgainstTheOrder) {
    const fs::path root = SourceDir();
    ASSERT_TRUE(fs::is_directory(root / "engine")) << root;
    std::vector<std::string> violations;
    std::size_t files = 0;
    for (const Layer& layer : kLayers) {
        const fs::path top = root / layer.name;
        if (!fs::is_directory(top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".in")) {
                continue;
            }
            ++files;
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                const std::string included = IncludedPath(line);
                if (!included.empty() && !MayInclude(from, included)) {
                    violations.push_back(from + ":" + std::to_string(number) + " includes " +
                                         included);
                }
            }
        }
    }
    EXPECT_GT(files, 100u) << "the sources were not found under " << root;
    for (const std::string& violation : violations) {
        ADD_FAILURE() << violation;
    }
}

}  // namespace
