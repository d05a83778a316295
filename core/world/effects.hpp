#pragma once

#include <string_view>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace engine {
class CanvasImage;
}  // namespace engine

namespace pallamore {

// Fades an image's colour from FromColor to ToColor over Duration on the fixed step, then
// removes itself. Added at run time (the region scroll's background).
class FadeColor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FadeColor";
    static void Describe(engine::TypeBuilder<FadeColor>& type);

    engine::Handle<engine::CanvasImage> Img;
    engine::Color FromColor;
    engine::Color ToColor;
    float Duration = 0.3f;

    void StartFade();
    // (The effects owner fills in the rest.)
};

// Destroys its object DestroyTime seconds after its first frame.
class DestroyMySelf : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DestroyMySelf";
    static void Describe(engine::TypeBuilder<DestroyMySelf>& type);

    float DestroyTime = 1.0f;
    void _Destroy();
};

// Blinks a widget's colour between FromColor and ToColor (the HUD's collect button).
class BlinkColor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BlinkColor";
    static void Describe(engine::TypeBuilder<BlinkColor>& type);

    float Interval = 0.5f;
    engine::Color FromColor;
    engine::Color ToColor;
    bool Repeat = true;

    void StartAnim();
    void Stop(bool destroy);
};

}  // namespace pallamore
