/*
 * Lays out a text string and draws it inside the widget's box. The setters defined here store a
 * value and then call ApplyResize, which copies PrintedSize into the widget's size when resizing
 * is on. PrintedSize measures at one pixel per unit, while Draw and LinkAtWorldPoint share
 * BuildLayout at the on-screen scale, so links are looked up in the same kind of layout that is
 * drawn. The font and the layout are requested anew on each of these calls, with no layout kept
 * between them.
 */
#include "engine/ui/label.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/markup.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

void Label::Describe(TypeBuilder<Label>& type) {
    type.Base<Widget>()
        .Field("text", &Label::mText)
        .Field("font", &Label::mFont)
        .Field("fontSize", &Label::mFontSize)
        .Field("markup", &Label::mMarkup)
        .Field("wrap", &Label::mWrap)
        .Field("resize", &Label::mResize)
        .Field("alignment", &Label::mAlignment)
        .Field("lineSpacing", &Label::mLineSpacing);
}

void Label::OnCreate() {
    Widget::OnCreate();
    ApplyResize();
}

void Label::SetText(std::string text) {
    mText = std::move(text);
    ApplyResize();
}

std::string Label::PlainText() const {
    return mMarkup ? Markup::Strip(mText) : mText;
}

void Label::SetMarkup(bool markup) {
    mMarkup = markup;
    ApplyResize();
}

void Label::SetFontSize(int size) {
    mFontSize = std::max(1, size);
    ApplyResize();
}

void Label::SetFontPath(std::string path) {
    mFont = std::move(path);
    ApplyResize();
}

std::shared_ptr<Font> Label::LoadFont(int pixelSize) const {
    auto font = Resources::Default().LoadFont(mFont, std::max(1, pixelSize));
    // A missing font falls back to the default at the same pixel size, so the text still shows.
    // The report key holds the path without the size, so one missing font uses one key at every
    // zoom level.
    if (font == nullptr) {
        font = Font::Default(std::max(1, pixelSize));
        UiSystem::ReportOnce("font:" + mFont,
                             "label font \"" + mFont + "\" not found; using the default font");
    }
    return font;
}

TextLayout Label::BuildLayout(const Font& font, float unitsToPixels) const {
    TextLayout::Options options;
    options.color = mColor.WithAlpha(255);  // the widget's alpha applies to every run
    options.markup = mMarkup;
    options.hAlign = mAlignment;
    options.vAlign = VAlign::Middle;
    options.boxWidth = mWidth * unitsToPixels;
    options.boxHeight = mHeight * unitsToPixels;
    // 0 means no wrapping. The width is rounded down so that a line cannot exceed the box: 100.7
    // pixels wraps at 100.
    options.maxWidth = mWrap ? static_cast<int>(std::floor(mWidth * unitsToPixels)) : 0;
    options.lineSpacing =
        static_cast<int>(std::lround(static_cast<float>(mLineSpacing) * unitsToPixels));
    return TextLayout::Build(font, mText, options);
}

Vec2 Label::PrintedSize() const {
    auto font = LoadFont(mFontSize);
    if (font == nullptr) {
        return {};
    }
    // Uses the unscaled font size, width and line spacing, so the result is in local units and
    // does not depend on the camera or the object's scale. With wrapping on, it does depend on the
    // current mWidth.
    TextLayout::Options options;
    options.markup = mMarkup;
    options.maxWidth = mWrap ? static_cast<int>(std::floor(mWidth)) : 0;
    options.lineSpacing = mLineSpacing;
    const TextLayout layout = TextLayout::Build(*font, mText, options);
    return {static_cast<float>(layout.printed.width), static_cast<float>(layout.printed.height)};
}

void Label::ApplyResize() {
    if (!mResize) {
        return;
    }
    const Vec2 size = PrintedSize();
    mWidth = size.x;
    mHeight = size.y;
}

void Label::MakePixelPerfect() {
    // Sizes the widget as ApplyResize does, but regardless of mResize.
    const Vec2 size = PrintedSize();
    mWidth = size.x;
    mHeight = size.y;
}

std::string Label::LinkAtWorldPoint(Vec3 worldPoint) const {
    const CameraView view = Camera::UiView(GetWorld());
    const RectF rect = UiSystem::ScreenRectOf(*this, view);
    // Must stay the same formula as in Draw, or link areas drift away from the visible text. A
    // font size of 24 at world scale 0.5 and 4 pixels per unit gives scale 2 and a 48 pixel font.
    // The absolute value keeps the size positive on a mirrored object.
    const float scale = std::fabs(Owner().WorldScale().y) * view.PixelsPerUnit();
    auto font = LoadFont(static_cast<int>(std::lround(static_cast<float>(mFontSize) * scale)));
    if (font == nullptr) {
        return {};
    }
    const TextLayout layout = BuildLayout(*font, scale);
    const Vec2 screen = view.WorldToScreen(worldPoint);
    // Made relative to the rect's x and y, matching the position Draw passes to the layout.
    return layout.LinkAt({screen.x - rect.x, screen.y - rect.y});
}

std::string Label::LinkUnderLastTouch() const {
    const auto touch = UiSystem::Of(GetWorld()).LastTouchScreen();
    if (!touch) {
        return {};
    }
    return LinkAtWorldPoint(Camera::UiView(GetWorld()).ScreenToWorld(*touch));
}

void Label::Draw(Canvas& canvas, const WidgetDrawContext& context) {
    if (mText.empty()) {
        return;
    }
    const float scale = std::fabs(context.worldScale.y) * context.pixelsPerUnit;
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(mFontSize) * scale));
    // Text scaled below half a pixel rounds to 0 and is skipped here; LoadFont would otherwise
    // raise the size to 1 and draw it.
    if (pixelSize < 1) {
        return;
    }
    auto font = LoadFont(pixelSize);
    if (font == nullptr) {
        return;
    }
    const TextLayout layout = BuildLayout(*font, scale);
    layout.Draw(canvas, *font, {context.screenRect.x, context.screenRect.y},
                context.alpha * Alpha());
}

}  // namespace engine
