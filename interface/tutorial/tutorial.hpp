#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/game_ui_port.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/scene/vector3.hpp"
#include "interface/hud/game_ui.hpp"

namespace engine {
class Label;
}  // namespace engine

namespace pallamore {

class GameScene;

// Where a step's arrow goes.
enum class ArrowTarget {
    Hidden,
    // The overlay's origin: the step's owner moves it onto its own control.
    Origin,
    // On the HUD control at `path` (a scene path below the scene root).
    Control,
    // The `childIndex`-th child of the HUD object at `path` (the skill buttons).
    ControlChild,
    // Through the world camera onto the UI: the tutorial guest's order bubble, the floor-1
    // store's locate button, the world's build button, the balloon (the tip inside the object's
    // tap area, the arrow beside it).
    TutorialGuest,
    StoreLocateButton,
    WorldControl,
    Balloon,
};

enum class TextBoxPlace { Hidden, Top, Bottom };

// One row of the script: what the overlay shows at a step.
struct TutorialRow {
    // The string id of the text; empty keeps the previous text.
    std::string_view text;
    TextBoxPlace textBox = TextBoxPlace::Hidden;
    ArrowTarget arrow = ArrowTarget::Hidden;
    std::string_view path;
    int childIndex = 0;
    bool flipped = false;
    // The game runs (time scale 1) while the step shows; otherwise it is stopped.
    bool gameRuns = false;
};

// The row of `step` (every one of the 33 steps has one).
const TutorialRow& TutorialRowFor(TUTORIAL_STEP step);

// The tutorial overlay on the root of "UI/Tutorial": a text box "TextBox" with its label
// "TextBox/Txt" and a bobbing arrow "Arrow". It only shows the current step; the HUD, the panels,
// the dialogs and the world objects advance the steps (each checks the step first). The first
// step shows one second of game time after the overlay's first frame; a step requested before
// that replaces the pending first one, so no step runs twice.
class Tutorial : public engine::Component, public TutorialOverlay {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Tutorial";
    static void Describe(engine::TypeBuilder<Tutorial>& type);

    // Seconds of game time before the first step shows.
    static constexpr float kFirstStepDelay = 1.0f;
    // The arrow's bobbing, in UI pixels: one unit of the movement is half the screen height.
    static constexpr float kUnitPixels = 640.0f;

    void GoToStep(TUTORIAL_STEP step) override;
    TUTORIAL_STEP GetStep() const { return mStep; }
    TUTORIAL_STEP CurrentStep() const override { return mStep; }
    // Shows the current step.
    void Proceed();
    // Puts the arrow at a world (UI) position.
    void SetArrowPosition(float x, float y, float z) override;
    void SetArrowActive(bool show);
    void SetTextBoxActive(bool show) override;
    void SetGuestObject(engine::GameObject* obj) { mGuestObject = obj; }
    engine::GameObject* GuestObject() const { return mGuestObject.Get(); }
    // True until the first step has shown (touches wait for it).
    bool IsWaitingForFirstStep() const override { return !mShownOnce; }
    bool ShowedStepThisFrame() const override;
    const std::string& ShownText() const { return mString; }

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    engine::Task ShowFirstStep();
    void PlaceArrow(const TutorialRow& row);
    // Where `worldPoint` of the world camera shows in the arrow's parent space; logs the
    // mapping when `log`.
    std::optional<engine::Vec3> ProjectToArrowSpace(engine::Vec3 worldPoint, bool log) const;
    void StartBobbing(bool sideways, bool flipped);

    TUTORIAL_STEP mStep = TUTORIAL_STEP::FIRST_COMMENT;
    engine::Handle<engine::GameObject> mGuestObject;
    engine::Handle<engine::Label> mText;
    engine::Handle<engine::GameObject> mRootText;
    engine::Handle<engine::GameObject> mArrow;
    std::string mString;
    bool mShownOnce = false;
    std::int64_t mShownFrame = -1;
    engine::TaskHandle mFirstStep;
};

// The one-time hint to swipe between regions ("UI/Dialog_Tutorial_Scroll"): a text and a finger
// moving sideways. It has no button; the world's swipe handler removes it.
class Dialog_Tutorial_Scroll : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Tutorial_Scroll";
    static void Describe(engine::TypeBuilder<Dialog_Tutorial_Scroll>& type);

  protected:
    void OnStart() override;
};

// Registers the overlay and the hint so that layouts can name them. Idempotent.
void RegisterTutorialComponents();

}  // namespace pallamore
