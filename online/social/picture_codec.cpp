/*
 * Checks and decodes downloaded pictures, and encodes images as JPEG or PNG in memory. Decoding
 * first reads the size from the file's own header, refuses anything that is not PNG or JPEG or is
 * too large, and then hands the bytes to the image loader. Both encoders go through Encode, which
 * wraps the pixels in an SDL surface and lets SDL_image write into a byte vector through a custom
 * stream. Failures return no value, with a reason in the error string if the caller gave one.
 */
#include "online/social/picture_codec.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace pallamore {

namespace {

// An SDL stream that appends everything written to a byte vector.
SDL_RWops* VectorWriter(std::vector<std::uint8_t>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr)
        return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream borrows the vector, which must outlive it; Encode keeps both in the same scope.
    rw->hidden.unknown.data1 = &out;
    rw->hidden.unknown.data2 = nullptr;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        // Only the position queries of a writer are answered (writes always append).
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
        if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END))
            return static_cast<Sint64>(bytes->size());
        return SDL_SetError("seek not supported");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // Returns the number of objects, not bytes, as SDL expects; a smaller number would be taken as
    // a write error.
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), first, first + size * count);
        return count;
    };
    // Frees the stream object alone. The vector and its bytes stay with the caller.
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

template <typename Save>
std::optional<std::vector<std::uint8_t>> Encode(const engine::Image& image, std::string* error,
                                                Save save) {
    if (image.IsEmpty()) {
        if (error != nullptr)
            *error = "empty image";
        return std::nullopt;
    }
    // The surface uses the image's pixels without copying them, so freeing it leaves them alone.
    // The const_cast is needed because SDL takes a writable pointer. RGBA32 names the byte order
    // in memory, whatever the machine's endianness.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.Data()), image.Width(), image.Height(), 32, image.Pitch(),
        SDL_PIXELFORMAT_RGBA32));
    std::vector<std::uint8_t> bytes;
    SDL_RWops* writer = surface ? VectorWriter(bytes) : nullptr;
    // Tested in order: save runs only with a surface and a stream. It closes the stream itself, so
    // there is nothing left to free here.
    if (writer == nullptr || save(surface.get(), writer) != 0 || bytes.empty()) {
        if (error != nullptr)
            *error = SDL_GetError();
        return std::nullopt;
    }
    return bytes;
}

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The caller must have checked that at + count lies within the bytes. The two bytes 0x01 0x2c give
// 1 * 256 + 44 = 300.
std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

// The size a PNG's header gives (its first chunk must be IHDR).
std::optional<PictureSize> PngSize(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, and 4 each for
    // width and height. The type therefore sits at 12 and the size at 16.
    if (bytes.size() < 24 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
        !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
        return std::nullopt;
    }
    return PictureSize{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

// The size of a JPEG's first frame header, found by walking its segments.
std::optional<PictureSize> JpegSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    // At the top of each round, at points to where a marker's 0xff must be.
    while (at + 2 <= bytes.size()) {
        if (bytes[at] != 0xff) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0xff) {
            // In FF FF C0 the second FF may itself begin the marker, so the next round starts on
            // it.
            --at;  // a fill byte before the marker
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            continue;  // markers without a length
        }
        if (marker == 0xd9 || marker == 0xda || at + 2 > bytes.size()) {
            return std::nullopt;  // the image ends, or its data starts, before any frame header
        }
        const std::uint32_t length = BigEndian(bytes, at, 2);
        if (length < 2) {
            return std::nullopt;
        }
        // These are the start-of-frame markers. C4, C8 and CC lie in the same range but mean other
        // things, so their contents must not be read as a size.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // The 7 bytes are 2 of length, 1 of sample precision, 2 of height and 2 of width.
            if (length < 7 || at + 7 > bytes.size()) {
                return std::nullopt;
            }
            // JPEG stores the height before the width, hence offset 5 for the first value.
            return PictureSize{BigEndian(bytes, at + 5, 2), BigEndian(bytes, at + 3, 2)};
        }
        // The length includes its own two bytes but not the marker. A first segment with its
        // length field at 4 and a length of 16 leads to the next marker at 20.
        at += length;
    }
    return std::nullopt;
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr)
        *error = std::move(text);
}

}  // namespace

std::optional<engine::Image> DecodeRemotePicture(std::span<const std::uint8_t> bytes,
                                                 std::string* error, std::uint64_t maxPixels) {
    std::optional<PictureSize> size = PngSize(bytes);
    if (!size)
        size = JpegSize(bytes);
    if (!size) {
        SetError(error, "not a PNG or JPEG picture");
        return std::nullopt;
    }
    // Widened to 64 bits first: in 32 bits, 65536 x 65536 would wrap to 0.
    const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
    // Tested before decoding, so a small file that claims huge dimensions does not make the loader
    // allocate them.
    if (pixels == 0 || pixels > maxPixels) {
        SetError(error, "a picture of " + std::to_string(size->width) + " x " +
                            std::to_string(size->height) + " pixels is refused");
        return std::nullopt;
    }
    // The signature was checked above, so the decoder picked by it is the PNG or JPEG one.
    std::optional<engine::Image> picture = engine::Image::LoadMemory(bytes, error);
    // A failed load skips this test and returns empty, with whatever error the loader gave.
    // Otherwise the decoded size must match the one the limit was applied to.
    if (picture && (static_cast<std::uint32_t>(picture->Width()) != size->width ||
                    static_cast<std::uint32_t>(picture->Height()) != size->height)) {
        SetError(error, "the picture's header and its data disagree on its size");
        return std::nullopt;
    }
    return picture;
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const engine::Image& image, int quality,
                                                    std::string* error) {
    return Encode(image, error, [quality](SDL_Surface* surface, SDL_RWops* writer) {
        // The 1 tells SDL_image to close the stream when done, which runs the close function of
        // VectorWriter.
        return IMG_SaveJPG_RW(surface, writer, 1, quality);
    });
}

std::optional<std::vector<std::uint8_t>> EncodePng(const engine::Image& image, std::string* error) {
    return Encode(image, error, [](SDL_Surface* surface, SDL_RWops* writer) {
        return IMG_SavePNG_RW(surface, writer, 1);
    });
}

}  // namespace pallamore
