#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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

    // Writing through the pointer is a change of the image: take it anew after drawing the image
    // (the drawing keeps a premultiplied copy until the next change, see Premultiplied()).
    std::uint8_t* Data() {
        mPremultiplied.Reset();
        return mPixels.data();
    }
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

    // The rows premultiplied by their alpha, as the canvas filters and blends them: worked out
    // on first use and kept until the image changes (any non-const call). Opaque rows are their
    // own premultiplied form and are not copied. Safe to call from several threads at once.
    class PremultipliedRows {
      public:
        // Row y's premultiplied texels (the image's own row when it is opaque).
        const std::uint32_t* Row(int y) const { return mRows[static_cast<std::size_t>(y)]; }
        // True when every pixel of row y is opaque.
        bool Opaque(int y) const { return mOpaque[static_cast<std::size_t>(y)] != 0; }

      private:
        friend class Image;
        std::vector<std::uint32_t> mTexels;  // the see-through rows, one after another
        std::vector<const std::uint32_t*> mRows;
        std::vector<std::uint8_t> mOpaque;
    };
    std::shared_ptr<const PremultipliedRows> Premultiplied() const;

    friend bool operator==(const Image& a, const Image& b) {
        return a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mPixels == b.mPixels;
    }

  private:
    // The premultiplied rows once worked out; copies of the image start without.
    class Cache {
      public:
        Cache() = default;
        Cache(const Cache&) noexcept {}
        Cache& operator=(const Cache&) noexcept {
            Reset();
            return *this;
        }
        void Reset() noexcept {
            if (mRows) {
                mRows.reset();
            }
        }
        std::mutex mMutex;
        std::shared_ptr<const PremultipliedRows> mRows;
    };

    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
    mutable Cache mPremultiplied;
};

}  // namespace engine
