#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/geometry.hpp"

namespace engine {

// An RGBA8 pixel buffer, rows top to bottom, 4 bytes per pixel in R, G, B, A order, straight
// alpha, no padding between rows.
class Image {
  public:
    Image() = default;
    // A width x height image filled with `fill` (sizes below 0 count as 0).
    Image(int width, int height, Color fill = colors::kTransparent);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    SizeI Size() const { return {mWidth, mHeight}; }
    bool IsEmpty() const { return mWidth == 0 || mHeight == 0; }

    std::uint8_t* Data() { return mPixels.data(); }
    const std::uint8_t* Data() const { return mPixels.data(); }
    std::size_t ByteSize() const { return mPixels.size(); }
    int Pitch() const { return mWidth * 4; }

    // Pixel access; reads outside the image give transparent, writes outside are ignored.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    void Fill(Color color);

    // Bilinear sample at pixel coordinates: the centre of pixel (i, j) is (i + 0.5, j + 0.5);
    // coordinates outside are clamped to the edge pixels. Transparent for an empty image.
    Color SampleBilinear(float x, float y) const;

    // A copy of the part inside `area` (clipped to the image).
    Image Crop(const RectI& area) const;

    // Decodes a PNG or JPEG file (any format SDL_image reads) into RGBA8. Empty on failure,
    // with the reason in `error`.
    static std::optional<Image> LoadFile(const std::filesystem::path& path,
                                         std::string* error = nullptr);
    // The same from bytes in memory (e.g. a downloaded picture).
    static std::optional<Image> LoadMemory(std::span<const std::uint8_t> bytes,
                                           std::string* error = nullptr);

    // Writes the image as a PNG file. False (and `error`) on failure.
    bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;

    friend bool operator==(const Image&, const Image&) = default;

  private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
};

}  // namespace engine
