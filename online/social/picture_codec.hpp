#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/image.hpp"

namespace pallamore {

// The most pixels (width x height) a picture from the network may have: friends' pictures are
// asked for at 160 x 160.
inline constexpr std::uint64_t kMaxRemotePicturePixels = 1024u * 1024u;

// Decodes a picture from the network: PNG or JPEG only (told by its signature, never by what
// the server says), no larger than `maxPixels`, both checked from the header before anything is
// decoded. None (and `error`) for anything else.
std::optional<engine::Image> DecodeRemotePicture(std::span<const std::uint8_t> bytes,
                                                 std::string* error = nullptr,
                                                 std::uint64_t maxPixels = kMaxRemotePicturePixels);

// Encodes an image with SDL2_image into bytes in memory; none (and `error`) on failure.
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const engine::Image& image, int quality,
                                                    std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> EncodePng(const engine::Image& image,
                                                   std::string* error = nullptr);

}  // namespace pallamore
