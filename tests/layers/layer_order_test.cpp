// Reads every source of the layers and fails on an include against the layer order: base at the
// bottom (it includes nothing of ours), then engine and data (neither includes the other), then
// platform, core, interface, online, with tools and app on top (neither includes the other).
// Tests and benchmarks may include anything. Inside a layer, the part libraries (CMake targets of
// the layers' folders) and the include graph between the parts of a layer form no cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A layer may include the layers of a strictly smaller rank, so two layers that share a rank are
// closed to each other.
struct Layer {
    const char* name;
    int rank;
};

// The table is both the rule and the list of folders the tests walk. A layer folder without a row
// is not scanned, and includes of its headers are allowed, so a new layer needs its row here. The
// names must match the top folders exactly.
constexpr Layer kLayers[] = {
    {"base", 0},      {"engine", 1}, {"data", 1},  {"platform", 2}, {"core", 3},
    {"interface", 4}, {"online", 5}, {"tools", 6}, {"app", 6},
};

std::optional<Layer> LayerOf(const std::string& path) {
    // Without a slash, find gives npos and the whole string is taken, so "base" alone still names
    // its layer while "base.hpp" names none.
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
    // For example, core (3) may include engine (1) since 1 < 3, while engine may not include data,
    // as 1 < 1 is false and the names differ.
    const auto from = LayerOf(fromPath);
    const auto to = LayerOf(includePath);
    if (!from || !to) {
        return true;  // system headers, tests, benchmarks, generated headers outside the layers
    }
    // One side is made a std::string so that the names are compared by their characters and not by
    // address.
    return std::string(from->name) == to->name || to->rank < from->rank;
}

// The quoted path of an #include line, or empty.
std::string IncludedPath(const std::string& line) {
    // The first character that is not blank must be '#', which rules out an include behind a
    // comment sign.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return {};
    }
    // Blanks are allowed between '#' and the word, as the preprocessor allows them.
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return {};
    }
    const std::size_t open = line.find('"', at + 7);
    // The missing opening quote is handled first because npos + 1 wraps to 0, and the search would
    // then start again at the beginning of the line.
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    // In `#include "a/b.hpp"` the quotes are at 9 and 17, so the path starts at 10 and has 17 - 9
    // - 1 = 7 characters. An include in angle brackets has no quote and gives the empty string.
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

fs::path SourceDir() {
    // The variable names the root of the source tree. Without it, the test has to be run from that
    // root.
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
    // The rows include both directions of the pairs that share a rank where one direction alone
    // would not show the rule: neither tools to app nor app to tools is allowed. The last row
    // starts outside the layers, so it may include anything.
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
    // Stops at a wrong root. The loop below skips folders it does not find, so without this it
    // could run over nothing.
    ASSERT_TRUE(fs::is_directory(root / "engine")) << root;
    std::vector<std::string> violations;
    std::size_t files = 0;
    for (const Layer& layer : kLayers) {
        const fs::path top = root / layer.name;
        // The directory iterator throws on a folder that does not exist, so an absent layer is
        // passed over first.
        if (!fs::is_directory(top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string ext = entry.path().extension().string();
            // Templates ending in .in are read too, since their include lines end up in generated
            // sources.
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".in")) {
                continue;
            }
            ++files;
            // Made relative to the root and written with forward slashes on every platform,
            // because LayerOf cuts at the first '/'.
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                // Counted before the line is judged, so the first line is 1 and the report reads
                // like "engine/a.cpp:12 includes data/b.hpp".
                ++number;
                const std::string included = IncludedPath(line);
                if (!included.empty() && !MayInclude(from, included)) {
                    violations.push_back(from + ":" + std::to_string(number) + " includes " +
                                         included);
                }
            }
        }
    }
    // Keeps the test from passing because it read hardly any files.
    EXPECT_GT(files, 100u) << "the sources were not found under " << root;
    // The violations are collected first and reported as one failure each, so a single run shows
    // them all.
    for (const std::string& violation : violations) {
        ADD_FAILURE() << violation;
    }
}

// ---- Cycles between the parts ----------------------------------------------------------------

using Graph = std::map<std::string, std::set<std::string>>;

// One cycle of `graph` as "a -> b -> a", or empty when it has none.
std::string FindCycle(const Graph& graph) {
    // A node without a mark has not been visited. Open means it is on the path being walked, Done
    // that everything reachable from it was searched without finding a cycle.
    enum class Mark { Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::string cycle;
    // Held in a std::function because the lambda calls itself. It returns true as soon as a cycle
    // is written, and each caller then returns at once, so marks and path are left as they are.
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        marks[node] = Mark::Open;
        path.push_back(node);
        // A name that is only depended on has no entry of its own and counts as a node without
        // edges.
        const auto edges = graph.find(node);
        if (edges != graph.end()) {
            for (const std::string& next : edges->second) {
                const auto mark = marks.find(next);
                // An edge back to a node on the current path closes a cycle. An edge to a Done
                // node does not, so two nodes sharing a dependency are no cycle.
                if (mark != marks.end() && mark->second == Mark::Open) {
                    // Only the part of the path from the repeated node on belongs to the cycle.
                    // With a -> b -> c -> b the path is a, b, c and the next node is b, so the
                    // text is "b -> c -> b" without a.
                    auto from = std::find(path.begin(), path.end(), next);
                    for (; from != path.end(); ++from) {
                        cycle += *from + " -> ";
                    }
                    cycle += next;
                    return true;
                }
                if (mark == marks.end() && visit(next)) {
                    return true;
                }
            }
        }
        path.pop_back();
        marks[node] = Mark::Done;
        return false;
    };
    // Every unvisited node is a possible start, since the graph may fall into separate pieces. The
    // map is sorted, so the same graph always gives the same cycle.
    for (const auto& [node, edges] : graph) {
        if (marks.find(node) == marks.end() && visit(node)) {
            return cycle;
        }
    }
    return {};
}

// The libraries a CMake list declares with pallamore_library() and the names in their DEPS and
// PRIVATE_DEPS, added to `graph`.
void ReadLibraries(const std::string& cmakeText, Graph& graph) {
    std::string text;
    std::istringstream lines(cmakeText);
    for (std::string line; std::getline(lines, line);) {
        // Comments are cut off first, as a ')' or a name in one would be read as part of the call.
        // The newline is put back to keep the words of neighbouring lines apart.
        text += line.substr(0, line.find('#')) + "\n";
    }
    const std::string call = "pallamore_library(";
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at)) {
        at += call.size();
        // The first ')' ends the call. If there is none, the rest of the text is read, and the
        // search from npos then finds nothing and ends the loop.
        const std::size_t end = text.find(')', at);
        std::istringstream words(text.substr(at, end - at));
        std::string name;
        words >> name;
        // The entry is made even for a library without dependencies, so the size of the graph is
        // the number of libraries found.
        std::set<std::string>& deps = graph[name];
        bool inDeps = false;
        for (std::string word; words >> word;) {
            if (word == "SOURCES" || word == "DEPS" || word == "PRIVATE_DEPS") {
                // Each keyword switches the state for the words after it: names are collected
                // after DEPS and PRIVATE_DEPS and ignored after SOURCES. Imported targets such as
                // PkgConfig::SDL2 and variables such as ${extra} are skipped, as they name no
                // library of the layers.
                inDeps = word != "SOURCES";
            } else if (inDeps && word.find("::") == std::string::npos && word[0] != '$') {
                deps.insert(word);
            }
        }
        at = end;
    }
}

// The part of a layer a path belongs to ("interface/hud"), or empty for a file at a layer's top.
std::string PartOf(const std::string& path) {
    const std::size_t first = path.find('/');
    // "interface/hud/game_ui.cpp" has its slashes at 9 and 13, so the part is the first 13
    // characters. The check for npos keeps the second search from wrapping to the start. A file in
    // a deeper folder still belongs to the same two-folder part.
    const std::size_t second = first == std::string::npos ? first : path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(0, second);
}

// Whether a part folder builds its own library (a folder of a one-library layer such as
// platform/ does not).
bool IsPartLibrary(const fs::path& root, const std::string& part) {
    return fs::is_regular_file(root / part / "CMakeLists.txt");
}

TEST(LayerOrder, CyclesAreFound) {
    struct Case {
        Graph graph;
        std::string cycle;
    };
    const Case cases[] = {
        {{{"interface_hud", {"interface_menus"}}, {"interface_menus", {"interface_dialogs"}}}, ""},
        {{{"interface_hud", {"interface_menus"}}, {"interface_menus", {"interface_hud"}}},
         "interface_hud -> interface_menus -> interface_hud"},
        {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, "b -> c -> b"},
        {{{"a", {"a"}}}, "a -> a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCycle(c.graph), c.cycle);
    }
    Graph read;
    // One call with a trailing comment, a source, an imported target and a variable. Only the two
    // plain names may remain.
    ReadLibraries(
        "pallamore_library(interface_menus  # the panels\n"
        "  SOURCES a.cpp\n  DEPS interface_dialogs\n    PkgConfig::SDL2\n"
        "  PRIVATE_DEPS ${extra} interface_tableview)\n",
        read);
    EXPECT_EQ(read, (Graph{{"interface_menus", {"interface_dialogs", "interface_tableview"}}}));
    EXPECT_EQ(PartOf("interface/hud/game_ui.cpp"), "interface/hud");
    EXPECT_EQ(PartOf("interface/README.md"), "");
}

TEST(LayerOrder, PartsDependOnEachOtherWithoutCycles) {
    const fs::path root = SourceDir();
    ASSERT_TRUE(fs::is_directory(root / "engine")) << root;
    // The two graphs have different keys: target names such as "interface_hud" here, folder paths
    // such as "interface/hud" in the one below. They are therefore searched separately.
    Graph libraries;
    Graph includes;
    for (const Layer& layer : kLayers) {
        const fs::path top = root / layer.name;
        if (!fs::is_directory(top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path());
            if (entry.path().filename() == "CMakeLists.txt") {
                std::stringstream text;
                text << in.rdbuf();
                // The lists of all layers go into one graph, so a cycle that runs through several
                // layers is found as well.
                ReadLibraries(text.str(), libraries);
                continue;
            }
            const std::string ext = entry.path().extension().string();
            const std::string from = PartOf(fs::relative(entry.path(), root).generic_string());
            if ((ext != ".cpp" && ext != ".hpp") || from.empty()) {
                continue;
            }
            for (std::string line; std::getline(in, line);) {
                // A line that is no quoted include gives an empty path, which has neither a part
                // nor a layer and is dropped below.
                const std::string to = PartOf(IncludedPath(line));
                const auto toLayer = LayerOf(to);
                // Only edges between two different parts of the same layer count, as includes
                // across layers are the order test's matter. An include within one part would show
                // up as a cycle of one node. The file system is asked last, when the cheaper
                // conditions already hold.
                if (!to.empty() && to != from && toLayer &&
                    std::string(toLayer->name) == layer.name && IsPartLibrary(root, from) &&
                    IsPartLibrary(root, to)) {
                    includes[from].insert(to);
                }
            }
        }
    }
    // An empty graph has no cycle, so this makes sure that the lists were really read.
    EXPECT_GT(libraries.size(), 20u) << "the CMake lists were not found under " << root;
    EXPECT_EQ(FindCycle(libraries), "") << "the part libraries depend on each other in a cycle";
    EXPECT_EQ(FindCycle(includes), "") << "the parts include each other's headers in a cycle";
}

}  // namespace
