/*
 * Decodes, stores, samples, crops and saves RGBA8 pictures, and derives premultiplied rows for
 * drawing. Both loaders hand SDL_image's surface to FromSurface, which converts it and copies it
 * into the packed pixel buffer. The premultiplied rows are built on demand under a mutex and
 * dropped by the calls that can change pixels. Opaque rows there point straight into the image's
 * own buffer, so whoever holds the rows needs the image alive and unchanged.
 */
#include "engine/render/image.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/render/canvas_rows.hpp"

namespace engine {
namespace {

// Frees a surface on every return path. For a surface created over existing pixels, as in SavePng,
// SDL releases only the surface and leaves the pixels to their owner.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

void EnsureImageLibrary() {
    // A function-local static runs its initializer once, even when several threads arrive
    // together, so each load or save can call this cheaply.
    static const bool started = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)started;
}

std::optional<Image> FromSurface(SDL_Surface* raw, std::string* error) {
    // Ownership is taken before any check, so callers can pass a loader's result directly, null
    // included, and never free it themselves.
    SurfacePtr surface(raw);
    if (!surface) {
        if (error != nullptr) {
            *error = IMG_GetError();
        }
        return std::nullopt;
    }
    // RGBA32 names the byte order R, G, B, A in memory on little- and big-endian machines alike,
    // which is the order Image stores.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return std::nullopt;
    }
    Image image(rgba->w, rgba->h);
    if (SDL_LockSurface(rgba.get()) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return std::nullopt;
    }
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    // Rows are copied one at a time because SDL may pad them: its pitch can exceed the image's
    // width * 4, and only the pixel bytes are taken.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(
            image.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Pitch()),
            source + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
            static_cast<std::size_t>(image.Pitch()));
    }
    SDL_UnlockSurface(rgba.get());
    return image;
}

}  // namespace

Image::Image(int width, int height, Color fill)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)) {
    // If one side is zero both become zero, so a 5 x 0 request reports 0 x 0 and matches the empty
    // buffer.
    if (mWidth == 0 || mHeight == 0) {
        mWidth = 0;
        mHeight = 0;
    }
    mPixels.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4);
    Fill(fill);
}

Color Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return colors::kTransparent;
    }
    const std::uint8_t* p =
        mPixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
                          static_cast<std::size_t>(x)) *
                             4;
    return Color{p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, Color color) {
    // Reset takes no lock, so a change must not run at the same time as Premultiplied() or a
    // reader on another thread.
    mPremultiplied.Reset();
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return;
    }
    std::uint8_t* p =
        mPixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) +
                          static_cast<std::size_t>(x)) *
                             4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void Image::Fill(Color color) {
    mPremultiplied.Reset();
    if (mPixels.empty()) {
        return;
    }
    const std::uint8_t pixel[4] = {color.r, color.g, color.b, color.a};
    // One row by pixels, then the other rows by copying it.
    const std::size_t rowBytes = static_cast<std::size_t>(Pitch());
    for (std::size_t i = 0; i < rowBytes; i += 4) {
        std::memcpy(mPixels.data() + i, pixel, 4);
    }
    for (std::size_t offset = rowBytes; offset < mPixels.size(); offset += rowBytes) {
        std::memcpy(mPixels.data() + offset, mPixels.data(), rowBytes);
    }
}

std::shared_ptr<const Image::PremultipliedRows> Image::Premultiplied() const {
    // The lock is held for the whole build, so threads asking together wait for one result and
    // share it instead of each working it out.
    std::lock_guard lock(mPremultiplied.mMutex);
    if (mPremultiplied.mRows) {
        return mPremultiplied.mRows;
    }
    auto rows = std::make_shared<PremultipliedRows>();
    const auto width = static_cast<std::size_t>(mWidth);
    const auto height = static_cast<std::size_t>(mHeight);
    auto rowBytes = [&](std::size_t y) { return mPixels.data() + y * width * 4; };
    rows->mOpaque.resize(height);
    std::size_t seeThrough = 0;
    for (std::size_t y = 0; y < height; ++y) {
        rows->mOpaque[y] = canvas_rows::RowOpaque(rowBytes(y), width) ? 1 : 0;
        seeThrough += rows->mOpaque[y] != 0 ? 0u : 1u;
    }
    // The first pass counts the see-through rows so that this buffer gets its final size before
    // pointers into it are stored; growing it later would leave those pointers dangling. Four rows
    // of width 10 with one opaque need 30 texels.
    rows->mTexels.resize(seeThrough * width);
    rows->mRows.resize(height);
    std::uint32_t* next = rows->mTexels.data();
    for (std::size_t y = 0; y < height; ++y) {
        if (rows->mOpaque[y] != 0) {
            // Pitches are whole words and the buffer is allocated word-aligned.
            rows->mRows[y] = reinterpret_cast<const std::uint32_t*>(rowBytes(y));
            continue;
        }
        canvas_rows::Premultiply(rowBytes(y), width, next);
        rows->mRows[y] = next;
        next += width;
    }
    mPremultiplied.mRows = rows;
    return rows;
}

Color Image::SampleBilinear(float x, float y) const {
    if (IsEmpty()) {
        return colors::kTransparent;
    }
    // Subtracting 0.5 turns centre-based coordinates into pixel indices: x = 2.0 gives 1.5, an
    // even blend of columns 1 and 2. The clamp keeps the value non-negative, so the cast below
    // rounds down.
    const float fx = std::clamp(x - 0.5f, 0.0f, static_cast<float>(mWidth - 1));
    const float fy = std::clamp(y - 0.5f, 0.0f, static_cast<float>(mHeight - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, mWidth - 1);
    const int y1 = std::min(y0 + 1, mHeight - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const Color c00 = GetPixel(x0, y0);
    const Color c10 = GetPixel(x1, y0);
    const Color c01 = GetPixel(x0, y1);
    const Color c11 = GetPixel(x1, y1);
    // Interpolate premultiplied values so that transparent neighbours do not darken the edge.
    float acc[4] = {0, 0, 0, 0};
    // Each colour is weighted by its share and its alpha, and acc[3] gathers the blended alpha.
    // Half opaque red with half transparent black gives 32512.5 / 127.5 = 255 red at alpha 128,
    // not a darkened red.
    auto add = [&acc](Color c, float w) {
        const float wa = w * static_cast<float>(c.a);
        acc[0] += static_cast<float>(c.r) * wa;
        acc[1] += static_cast<float>(c.g) * wa;
        acc[2] += static_cast<float>(c.b) * wa;
        acc[3] += wa;
    };
    add(c00, (1 - tx) * (1 - ty));
    add(c10, tx * (1 - ty));
    add(c01, (1 - tx) * ty);
    add(c11, tx * ty);
    // With no alpha gathered, the division below would be by zero.
    if (acc[3] <= 0.0f) {
        return colors::kTransparent;
    }
    auto channel = [&](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v / acc[3]), 0L, 255L));
    };
    return Color{channel(acc[0]), channel(acc[1]), channel(acc[2]),
                 static_cast<std::uint8_t>(std::clamp(std::lround(acc[3]), 0L, 255L))};
}

Image Image::Crop(const RectI& area) const {
    // After clipping, every copied row lies inside this image. An area that misses it gives zero
    // sizes, so the loop does nothing and the result is empty.
    const RectI r = area.Intersect(RectI{0, 0, mWidth, mHeight});
    Image out(r.width, r.height);
    for (int y = 0; y < out.mHeight; ++y) {
        std::memcpy(
            out.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.Pitch()),
            Data() + (static_cast<std::size_t>(r.y + y) * static_cast<std::size_t>(mWidth) +
                      static_cast<std::size_t>(r.x)) *
                         4,
            static_cast<std::size_t>(out.Pitch()));
    }
    return out;
}

std::optional<Image> Image::LoadFile(const std::filesystem::path& path, std::string* error) {
    EnsureImageLibrary();
    std::optional<Image> image = FromSurface(IMG_Load(path.c_str()), error);
    // FromSurface has already stored the library's reason; the path is put in front of it.
    if (!image && error != nullptr) {
        *error = "cannot load image '" + path.string() + "': " + *error;
    }
    return image;
}

std::optional<Image> Image::LoadMemory(std::span<const std::uint8_t> bytes, std::string* error) {
    EnsureImageLibrary();
    // SDL takes the size as an int, so a span above INT32_MAX is refused along with an empty one
    // before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (error != nullptr) {
            *error = "cannot load image: no data";
        }
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The argument 1 makes SDL_image close the stream on success and failure alike. The pixels are
    // copied out, so `bytes` need only last for this call.
    std::optional<Image> image = FromSurface(IMG_Load_RW(rw, 1), error);
    if (!image && error != nullptr) {
        *error = "cannot load image: " + *error;
    }
    return image;
}

bool Image::SavePng(const std::filesystem::path& path, std::string* error) const {
    EnsureImageLibrary();
    if (IsEmpty()) {
        if (error != nullptr) {
            *error = "cannot save an empty image";
        }
        return false;
    }
    // SDL only reads the buffer here; the cast does not lead to a write.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(Data()), mWidth, mHeight, 32, Pitch(), SDL_PIXELFORMAT_RGBA32));
    // The surface borrows this image's pixels and ends with the function. A failed creation and a
    // failed write share one branch, since both leave their reason in SDL's error string.
    if (!surface || IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        if (error != nullptr) {
            *error = "cannot save PNG '" + path.string() + "': " + SDL_GetError();
        }
        return false;
    }
    return true;
}

}  // namespace engine
