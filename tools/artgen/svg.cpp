/*
 * Renders one SVG file into an image with straight RGBA pixels. RenderSvgFile loads the drawing
 * with librsvg, settles its size, draws it on a Cairo surface and converts the pixels one by one.
 * Library objects are held by smart pointers with the deleters below, so each early return
 * releases them. Failures come back as a message that starts with the file's path.
 */
#include "tools/artgen/svg.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <string>

namespace pallamore::art {
namespace {

// Takes a void pointer because GObject types are C structs without a common C++ base; unique_ptr
// does not call it for null.
struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// The largest picture side accepted: far above any sprite, low enough that a wrong size cannot
// take the machine's memory.
constexpr double kMaxSide = 4096.0;

std::string Describe(const std::filesystem::path& file, const std::string& reason) {
    return file.string() + ": " + reason;
}

}  // namespace

Expected<engine::Image> RenderSvgFile(const std::filesystem::path& file) {
    GError* rawError = nullptr;
    std::unique_ptr<RsvgHandle, GObjectDeleter> handle(
        rsvg_handle_new_from_file(file.c_str(), &rawError));
    // Ownership is taken before the handle is checked, so the message is still there for the
    // failure text and is freed afterwards.
    std::unique_ptr<GError, ErrorDeleter> error(rawError);
    if (!handle) {
        return Expected<engine::Image>::Failure(
            Describe(file, error ? error->message : "cannot be read"));
    }
    gdouble width = 0;
    gdouble height = 0;
    // This fails when width or height is a percentage, which is also what a missing one counts as.
    // The viewBox then gives the size: "0 0 64 64" makes a picture of 64 x 64 pixels.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        gboolean hasViewBox = FALSE;
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), nullptr, nullptr, nullptr, nullptr,
                                             &hasViewBox, &viewBox);
        if (!hasViewBox) {
            return Expected<engine::Image>::Failure(
                Describe(file, "has neither a size in pixels nor a viewBox"));
        }
        width = viewBox.width;
        height = viewBox.height;
    }
    // Written as a negated "in range" test so that NaN, which fails each comparison, is rejected
    // too. At the limit the surface takes 64 MiB.
    if (!(width >= 1.0 && height >= 1.0 && width <= kMaxSide && height <= kMaxSide)) {
        return Expected<engine::Image>::Failure(
            Describe(file, "size " + std::to_string(width) + " x " + std::to_string(height) +
                               " is not between 1 and " +
                               std::to_string(static_cast<int>(kMaxSide)) + " pixels"));
    }
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(height));
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    std::unique_ptr<cairo_t, CairoDeleter> cairo(cairo_create(surface.get()));
    // The viewport uses the rounded size, so a drawing 63.6 wide is fitted to the 64 pixel
    // surface.
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
    // GLib calls expect the error pointer to be null on entry.
    rawError = nullptr;
    const gboolean drawn =
        rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &rawError);
    error.reset(rawError);
    if (!drawn) {
        return Expected<engine::Image>::Failure(
            Describe(file, error ? error->message : "cannot be drawn"));
    }
    // Cairo must finish pending drawing before the pixel memory is read directly.
    cairo_surface_flush(surface.get());
    // Cairo keeps premultiplied native-endian ARGB words; the image holds straight RGBA bytes.
    engine::Image image(w, h);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        // Rows are found through the stride, since Cairo may pad them beyond w * 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = row[x];
            const auto a = static_cast<std::uint8_t>(argb >> 24);
            auto straight = [a](std::uint32_t premultiplied) {
                if (a == 0) {
                    return std::uint8_t{0};
                }
                // Undoes the multiplication by alpha, with a / 2 added to round to nearest: 64 at
                // alpha 128 gives (16320 + 64) / 128 = 128. The cap keeps a colour above its alpha
                // from wrapping in 8 bits, and the zero case above avoids dividing by zero.
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a));
            };
            image.SetPixel(x, y,
                           engine::Color{straight((argb >> 16) & 0xff),
                                         straight((argb >> 8) & 0xff), straight(argb & 0xff), a});
        }
    }
    return image;
}

}  // namespace pallamore::art
