// Precompiled into every library and program of a build tree that uses precompiled headers:
// the standard library headers most sources include, and the JSON library (the scene's type
// registry brings it into nearly every source). Only outside headers belong here: a header of
// ours would tie every source to it. A source still includes what it uses; builds without
// precompiled headers (the benchmark and fuzz presets) show a missing include.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
