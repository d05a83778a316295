#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/text_layout.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// A text widget: UTF-8 text with "\n" line breaks and, with markup on, the inline colour tags
// "[rrggbb]...[-]" and links "[url=target]...[/url]" (see Markup). The text is drawn with a
// TrueType font resource ("Fonts/Default" is DejaVu Sans; characters it lacks come from the
// installed fallback fonts) at `fontSize` units. With `wrap` the text wraps at the widget's
// width; with `resize` the widget takes the printed size.
class Label : public Widget {
  public:
    static constexpr std::string_view kTypeName = "engine.Label";
    static void Describe(TypeBuilder<Label>& type);

    const std::string& Text() const { return mText; }
    void SetText(std::string text);
    // The text as shown: without the tags when markup is on.
    std::string PlainText() const;

    bool Markup() const { return mMarkup; }
    void SetMarkup(bool markup);
    int FontSize() const { return mFontSize; }
    void SetFontSize(int size);
    const std::string& FontPath() const { return mFont; }
    void SetFontPath(std::string path);
    HAlign Alignment() const { return mAlignment; }
    void SetAlignment(HAlign alignment) { mAlignment = alignment; }

    // The size of the printed text in local units.
    Vec2 PrintedSize() const;
    // The link under a world point (the UI camera's space); empty when none.
    std::string LinkAtWorldPoint(Vec3 worldPoint) const;
    // The link under the last touch the kit saw.
    std::string LinkUnderLastTouch() const;

    void MakePixelPerfect() override;
    void Draw(Canvas& canvas, const WidgetDrawContext& context) override;

  protected:
    void OnCreate() override;

  private:
    std::shared_ptr<Font> LoadFont(int pixelSize) const;
    TextLayout BuildLayout(const Font& font, float unitsToPixels) const;
    void ApplyResize();

    std::string mText;
    std::string mFont = "Fonts/Default";
    int mFontSize = 24;
    bool mMarkup = true;
    bool mWrap = false;
    bool mResize = false;
    HAlign mAlignment = HAlign::Center;
    int mLineSpacing = 0;
};

}  // namespace engine
