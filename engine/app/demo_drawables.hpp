#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/canvas.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// A minimal set of drawables for the demo scene and for smoke tests of the main loop; the UI kit
// brings the real widgets. Scene units are pixels with the origin at the screen centre and y up
// (the world's default screen mapping). A drawable covers `size` (times the object's world scale)
// centred on the object's world position; a negative scale mirrors images. Drawables are drawn
// by ascending `depth`, equal depths in hierarchy order, each clipped by the DemoClip areas of its
// object and ancestors.
class DemoDrawable : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoDrawable";

    int depth = 0;
    Vec2 size{100.0f, 100.0f};

    // The covered rectangle in screen pixels (may have negative width/height when mirrored).
    RectF ScreenRect() const;
    virtual void Draw(Canvas& canvas, const RectF& screenRect) = 0;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoDrawable>& type);
};

// A filled (or outlined) rectangle, optionally with rounded corners.
class DemoRect : public DemoDrawable {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoRect";
    Color color = colors::kWhite;
    float cornerRadius = 0.0f;
    float outline = 0.0f;  // > 0: only a frame of that thickness

    void Draw(Canvas& canvas, const RectF& screenRect) override;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoRect>& type);
};

// An image file loaded by resource path ("Demo/demo_tile"); a size of 0 x 0 takes the image's.
class DemoImage : public DemoDrawable {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoImage";
    std::string image;
    Color tint = colors::kWhite;
    float alpha = 1.0f;

    void Draw(Canvas& canvas, const RectF& screenRect) override;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoImage>& type);
    std::shared_ptr<const Image> mLoaded;
    std::string mLoadedPath;
};

// Text in a box. `align` is "left", "center" or "right"; `font` a resource path
// ("Fonts/Default" is DejaVu Sans).
class DemoText : public DemoDrawable {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoText";
    std::string text;
    std::string font = "Fonts/Default";
    int fontSize = 32;
    Color color = colors::kWhite;
    HAlign align = HAlign::Left;
    bool wrap = false;

    void Draw(Canvas& canvas, const RectF& screenRect) override;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoText>& type);
};

// Clips every drawable on its object and below to `size` around the object (soft edge in pixels).
class DemoClip : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoClip";
    Vec2 size{100.0f, 100.0f};
    float softEdge = 0.0f;

    RectF ScreenRect() const;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoClip>& type);
};

// Demo behaviour: a tap released inside its object's DemoRect switches the rect between its
// colour and `tapColor` and counts the taps in a DemoText child named "Count"; the back key
// restores the first colour.
class DemoTapToggle : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoTapToggle";
    Color tapColor = colors::kYellow;
    int taps = 0;

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    friend class TypeRegistry;
    static void Describe(TypeBuilder<DemoTapToggle>& type);
    void Refresh();
    Color mBaseColor;
    bool mToggled = false;
};

// Demo behaviour: writes "Frame N" (the world's frame count) into the DemoText on its object.
class DemoFrameCounter : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.DemoFrameCounter";

  protected:
    void OnUpdate() override;
};

// Registers the demo component types (so layout files can name them).
void RegisterDemoComponents();

// Draws every active, enabled DemoDrawable of the world in depth order into `canvas`.
void DrawDemoDrawables(World& world, Canvas& canvas);

// Adds a Render hook that clears the frame canvas to `background` (order -1000) and one that draws
// the demo drawables (order 0).
void InstallDemoRenderer(World& world, Color background = Color{24, 28, 36, 255});

}  // namespace engine
