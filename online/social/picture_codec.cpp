#include "online/social/picture_codec.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace pallamore {

namespace {

// An SDL stream that appends everything written to a byte vector.
SDL_RWops* VectorWriter(std::vector<std::uint8_t>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr)
        return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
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
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), first, first + size * count);
        return count;
    };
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
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.Data()), image.Width(), image.Height(), 32, image.Pitch(),
        SDL_PIXELFORMAT_RGBA32));
    std::vector<std::uint8_t> bytes;
    SDL_RWops* writer = surface ? VectorWriter(bytes) : nullptr;
    if (writer == nullptr || save(surface.get(), writer) != 0 || bytes.empty()) {
        if (error != nullptr)
            *error = SDL_GetError();
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const engine::Image& image, int quality,
                                                    std::string* error) {
    return Encode(image, error, [quality](SDL_Surface* surface, SDL_RWops* writer) {
        return IMG_SaveJPG_RW(surface, writer, 1, quality);
    });
}

std::optional<std::vector<std::uint8_t>> EncodePng(const engine::Image& image, std::string* error) {
    return Encode(image, error, [](SDL_Surface* surface, SDL_RWops* writer) {
        return IMG_SavePNG_RW(surface, writer, 1);
    });
}

}  // namespace pallamore
