#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.hpp"

namespace pallamore {

// Encodes an image with SDL2_image into bytes in memory; none (and `error`) on failure.
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const engine::Image& image, int quality,
                                                    std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> EncodePng(const engine::Image& image,
                                                   std::string* error = nullptr);

}  // namespace pallamore
