#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/geometry.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// The result of a scripted tap on a scene path.
struct TapResult {
    bool found = false;   // the path names an object with a screen position
    Vec2 point;           // where the tap went (screen pixels)
    std::string hitPath;  // the object whose widget took the touch ("" = none)
    // The touch did not reach the object: another widget above took it, or nothing took it.
    bool blocked = true;
};

// What a scripted test reads of one object.
struct ObjectProbe {
    bool found = false;
    bool activeSelf = false;
    bool activeInHierarchy = false;
    std::optional<bool> widgetEnabled;
    std::optional<bool> buttonEnabled;       // the button component's own switch
    std::optional<bool> buttonInteractable;  // its disabled state (false = disabled look)
    std::optional<int> depth;                // the widget's depth (or the panel's without one)
    std::optional<Color> color;
    std::optional<std::string> text;       // a label's text with markup
    std::optional<std::string> plainText;  // ... and without
    std::optional<std::string> spriteName;
    std::optional<float> fillAmount;
    std::optional<float> sliderValue;
    std::optional<std::string> inputValue;
    Vec3 localPosition;
    Vec3 position;
};

// Hooks for headless, scripted UI tests and the app's script player. The tap, swipe and drag
// helpers feed the world's input state and run frames of `frameSeconds`, so the touches go
// through the same hit test and events as real ones.
class UiTesting {
  public:
    static constexpr float kFrameSeconds = 1.0f / 30.0f;

    // Where the object at the scene path shows on screen (its widget's centre, or the mapping of
    // its position through its camera).
    static std::optional<Vec2> ScreenPoint(World& world, std::string_view path);
    // The object whose widget would take a touch at the point, "" when none.
    static std::string HitPathAt(World& world, Vec2 point);

    // Taps the object (down in one frame, up in the next) and reports whether it was blocked.
    static TapResult Tap(World& world, std::string_view path, float frameSeconds = kFrameSeconds);
    static TapResult TapPoint(World& world, Vec2 point, float frameSeconds = kFrameSeconds);
    // The back key, then one frame.
    static void Back(World& world, float frameSeconds = kFrameSeconds);
    // A touch from `from` to `to` over `frames` frames of movement, released at the end
    // (swipe) or held (drag; call Release later).
    static void Swipe(World& world, Vec2 from, Vec2 to, int frames = 6,
                      float frameSeconds = kFrameSeconds);
    static void Drag(World& world, Vec2 from, Vec2 to, int frames = 6,
                     float frameSeconds = kFrameSeconds);
    static void Release(World& world, Vec2 at, float frameSeconds = kFrameSeconds);
    // Runs frames without input.
    static void RunFrames(World& world, int frames, float frameSeconds = kFrameSeconds);

    // Sets a slider's value / types into a text input (selecting it); false when the object has
    // no such control.
    static bool SetSlider(World& world, std::string_view path, float value);
    static bool TypeText(World& world, std::string_view path, std::string_view text);

    static ObjectProbe Probe(World& world, std::string_view path);

    // The scene tree as text: one line per object, indented two spaces per level, with its
    // active flag and the main state of its widgets and controls.
    static std::string DumpTree(World& world);

    // Draws one frame (a zero-length step with a frame canvas) and writes it as PNG.
    static bool RenderToPng(World& world, const std::filesystem::path& path,
                            std::string* error = nullptr);
};

}  // namespace engine
