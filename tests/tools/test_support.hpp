#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pallamore::content::test {

// A path inside the repository (the tests run from its root; PALLAMORE_SOURCE_DIR names it).
inline std::filesystem::path RepoPath(const std::string& relative) {
    const char* root = std::getenv("PALLAMORE_SOURCE_DIR");
    return std::filesystem::path(root != nullptr ? root : ".") / relative;
}

// A fresh, empty folder for one test's outputs.
inline std::filesystem::path ScratchDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pallamore-tools-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace pallamore::content::test
