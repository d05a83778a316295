/*
 * Shows one tutorial step at a time from a fixed table whose row index is the step's number.
 * GoToStep stores the step and Proceed applies its row: it stops time, resets the arrow, spawns
 * what the step needs, aims the arrow, then sets the text, the picture and the bobbing. The first
 * step comes from a delayed task instead, which GoToStep cancels. Arrow targets outside the UI are
 * projected through the world camera into the arrow's parent space. Scene objects are kept as
 * handles and checked at each use, so a missing child drops only its own part of the display. The
 * swipe hint at the end stands apart and shares only the pixel unit.
 */
#include "interface/tutorial/tutorial.hpp"

#include <array>
#include <cstdio>

#include "core/gamedata/game_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"

namespace pallamore {
namespace {

using A = ArrowTarget;
using B = TextBoxPlace;

// These paths are resolved by FindPath each time a step shows, so a renamed scene object leaves
// the arrow unplaced at its step and nothing fails at build time.
constexpr std::string_view kCollect = "UI Root/BottomMenu/RootMoney/BtnCollect";
constexpr std::string_view kMenuFood = "UI Root/BottomMenu/RootMenuBtn/BtnMenuFood";
constexpr std::string_view kMenuStore = "UI Root/BottomMenu/RootMenuBtn/BtnMenuStore";
constexpr std::string_view kMenuChef = "UI Root/BottomMenu/RootMenuBtn/BtnMenuChef";
constexpr std::string_view kMenuSkill = "UI Root/BottomMenu/RootMenuBtn/BtnMenuSkill";
constexpr std::string_view kMenuQuest = "UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest";
constexpr std::string_view kSwap = "UI Root/BottomMenu/BtnSwap";
constexpr std::string_view kSkillButtons = "UI Root/BottomMenu/RootSkillBtn";
constexpr std::string_view kNegotiate =
    "UI Root/MenuPanel_Chef/RootHire/RootSelectedChefInfo/BtnNego";
constexpr std::string_view kBuildButton =
    "Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand";

// Row takes two bool arguments side by side. These names keep the direction and the time setting
// apart in the table.
constexpr bool kFlipped = true;
constexpr bool kUpright = false;
constexpr bool kRuns = true;
constexpr bool kStopped = false;

// The row keeps views and not copies of text and path. Both must outlive the static table, which
// string literals and the constants above do.
TutorialRow Row(std::string_view text, B box, A arrow, bool flipped, bool runs,
                std::string_view path = {}, int child = 0) {
    TutorialRow row;
    row.text = text;
    row.textBox = box;
    row.arrow = arrow;
    row.path = path;
    row.childIndex = child;
    row.flipped = flipped;
    row.gameRuns = runs;
    return row;
}

// The script, one row per step in step order.
std::array<TutorialRow, 33> MakeRows() {
    // The position in this list is the step number, so a row inserted or removed in the middle
    // shifts the step of each row after it. Row 7 has an empty text but a visible box: it goes on
    // showing the text of row 6 while time stands still.
    return {{
        Row("str.tutorial.1", B::Top, A::Hidden, kUpright, kStopped),                        // 0
        Row({}, B::Hidden, A::Hidden, kUpright, kRuns),                                      // 1
        Row("str.tutorial.2", B::Top, A::Hidden, kUpright, kStopped),                        // 2
        Row({}, B::Hidden, A::Hidden, kUpright, kRuns),                                      // 3
        Row("str.tutorial.3", B::Top, A::TutorialGuest, kUpright, kStopped),                 // 4
        Row({}, B::Hidden, A::Hidden, kUpright, kRuns),                                      // 5
        Row("str.tutorial.4", B::Top, A::Control, kFlipped, kStopped, kCollect),             // 6
        Row({}, B::Top, A::Hidden, kUpright, kStopped),                                      // 7
        Row("str.tutorial.5", B::Top, A::Control, kUpright, kRuns, kMenuFood),               // 8
        Row("str.tutorial.6", B::Bottom, A::Origin, kFlipped, kRuns),                        // 9
        Row("str.tutorial.30", B::Bottom, A::Origin, kFlipped, kStopped),                    // 10
        Row("str.tutorial.7", B::Top, A::Control, kUpright, kStopped, kMenuStore),           // 11
        Row("str.tutorial.8", B::Bottom, A::Origin, kFlipped, kStopped),                     // 12
        Row("str.tutorial.9", B::Top, A::Control, kUpright, kStopped, kMenuFood),            // 13
        Row("str.tutorial.10", B::Bottom, A::Origin, kFlipped, kStopped),                    // 14
        Row("str.tutorial.11", B::Top, A::Control, kUpright, kStopped, kMenuChef),           // 15
        Row("str.tutorial.12", B::Bottom, A::Origin, kUpright, kStopped),                    // 16
        Row("str.tutorial.13", B::Top, A::Control, kUpright, kStopped, kNegotiate),          // 17
        Row("str.tutorial.14", B::Bottom, A::Origin, kUpright, kStopped),                    // 18
        Row("str.tutorial.16", B::Top, A::Origin, kFlipped, kStopped),                       // 19
        Row("str.tutorial.17", B::Bottom, A::Hidden, kUpright, kStopped),                    // 20
        Row("str.tutorial.18", B::Top, A::Origin, kUpright, kStopped),                       // 21
        Row("str.tutorial.19", B::Top, A::StoreLocateButton, kFlipped, kStopped),            // 22
        Row("str.tutorial.20", B::Top, A::WorldControl, kUpright, kStopped, kBuildButton),   // 23
        Row("str.tutorial.21", B::Bottom, A::Origin, kFlipped, kStopped),                    // 24
        Row("str.tutorial.22", B::Top, A::Control, kFlipped, kStopped, kSwap),               // 25
        Row("str.tutorial.23", B::Top, A::ControlChild, kFlipped, kRuns, kSkillButtons, 0),  // 26
        Row("str.tutorial.24", B::Top, A::ControlChild, kFlipped, kRuns, kSkillButtons, 1),  // 27
        Row("str.tutorial.25", B::Top, A::Control, kFlipped, kRuns, kSwap),                  // 28
        // The skill panel's own menu button: the skill mode has just ended, so it shows.
        Row("str.tutorial.26", B::Top, A::Control, kUpright, kRuns, kMenuSkill),  // 29
        Row("str.tutorial.27", B::Top, A::Control, kUpright, kRuns, kMenuQuest),  // 30
        Row("str.tutorial.28", B::Top, A::Balloon, kUpright, kRuns),              // 31
        Row("str.tutorial.29", B::Top, A::Hidden, kUpright, kRuns),               // 32
    }};
}

// A text longer than the buffer is cut off by snprintf, which still ends it with a zero.
std::string VecText(engine::Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    return text;
}

// Where a projected arrow's tip goes on a world object: inside its tap area, a quarter of its
// height in from the edge the arrow comes from (the top for an arrow pointing down, the bottom
// for one pointing up), so that the arrow stands beside what it points at instead of covering
// it. An object without an area of its own is pointed at its position.
engine::Vec3 AimPoint(const engine::GameObject& target, bool flipped) {
    const auto* rect = target.GetComponent<engine::CanvasRect>();
    if (rect == nullptr) {
        return target.Position();
    }
    const engine::Box2 box = rect->WorldBox();
    const float inset = 0.25f * box.Height();
    // For a box from y 100 to y 180 the inset is 20: an upright arrow aims at y 160 and a flipped
    // one at y 120, both at the middle of the width.
    return {(box.min.x + box.max.x) * 0.5f, flipped ? box.min.y + inset : box.max.y - inset,
            target.Position().z};
}

// The floor-1 store of the first region, or null.
Store* FirstStore() {
    GameScene* scene = GameScene::Find();
    const auto& regions = GameDataManager::instance().regions();
    // All three conditions are tested before front() is reached, because front() on an empty
    // container is undefined.
    if (scene == nullptr || !GameDataManager::instance().IsLoaded() || regions.empty()) {
        return nullptr;
    }
    // The region is passed as a pointer to the first element, so the order of the region data
    // decides which store the arrow finds.
    return scene->GetStoreInfo(1, &regions.front());
}

}  // namespace

const TutorialRow& TutorialRowFor(TUTORIAL_STEP step) {
    // The table is built on the first call and lives until the program ends, so the returned
    // reference can be kept.
    static const std::array<TutorialRow, 33> kRows = MakeRows();
    const auto index = static_cast<std::size_t>(step);
    // A step outside the table gets row 0. A negative value turns into a very large index in the
    // unsigned cast and ends up there too.
    return kRows[index < kRows.size() ? index : 0];
}

// ---- Tutorial ----------------------------------------------------------------------------------

void Tutorial::Describe(engine::TypeBuilder<Tutorial>& type) {
    type.Method("Proceed", &Tutorial::Proceed);
}

// Looks up the overlay's parts once. A part that is not found leaves its handle empty, and the
// later methods test for that. Both parts start hidden, so nothing is seen before the first
// Proceed.
void Tutorial::OnCreate() {
    engine::GameObject& self = Owner();
    mRootText = self.FindChild("TextBox");
    mArrow = self.FindChild("Arrow");
    if (engine::GameObject* txt = self.FindChild("TextBox/Txt")) {
        mText = txt->GetComponent<engine::Label>();
    }
    SetArrowActive(false);
    SetTextBoxActive(false);
}

void Tutorial::OnStart() {
    mStep = TUTORIAL_STEP::FIRST_COMMENT;
    // The task handle is kept so that GoToStep can stop the wait.
    mFirstStep = StartTask(ShowFirstStep());
}

engine::Task Tutorial::ShowFirstStep() {
    co_await engine::WaitSeconds{static_cast<double>(kFirstStepDelay)};
    // Proceed is public and can run during the wait without passing through GoToStep, which is
    // what stops this task. Without the test the first step would then show again.
    if (!mShownOnce) {
        Proceed();
    }
}

void Tutorial::GoToStep(TUTORIAL_STEP step) {
    // A step asked for before the first one showed replaces it: the pending first showing
    // would otherwise run this step a second time.
    mFirstStep.Stop();
    // The step is stored before Proceed, which takes no argument and reads mStep.
    mStep = step;
    Proceed();
}

bool Tutorial::ShowedStepThisFrame() const {
    // Compares frame numbers, so the answer turns false by itself in the next frame and no flag
    // has to be cleared. Showing the same step again counts as well.
    return mShownFrame == engine::Time::FrameCount();
}

// Applies the row of mStep from a clean state, so the result does not depend on which step came
// before, except for a text that is kept. The order matters: old tween off, spawn, aim, scale,
// then the new tween.
void Tutorial::Proceed() {
    mShownOnce = true;
    mShownFrame = engine::Time::FrameCount();
    const TutorialRow& row = TutorialRowFor(mStep);
    // Time stops here for each step and starts again below only for rows that run. Step 4
    // therefore leaves the game standing until step 5 sets the scale back to 1.
    engine::Time::SetTimeScale(0.0f);
    SetArrowActive(false);
    engine::GameObject* arrow = mArrow.Get();
    if (arrow != nullptr) {
        // The old bobbing has to end before the position is reset, or it would go on moving the
        // arrow away from its new place. Local zero is also where the arrow stays when a row asks
        // for the origin or its target is not found.
        engine::Tween::StopAll(*arrow);
        arrow->SetLocalPosition({0, 0, 0});
        arrow->SetLocalScale({1, 1, 1});
    }

    if (!row.text.empty()) {
        mString = UiText(row.text);
    }
    // Spawning comes before PlaceArrow because the arrow may point at the new object. It happens
    // on each showing of these two steps, so showing one of them twice asks the scene for a second
    // spawn.
    if (mStep == TUTORIAL_STEP::WAIT_FOR_GUEST) {
        if (GameScene* scene = GameScene::Find()) {
            SetGuestObject(scene->SpawnGuestForTutorial());
        }
    } else if (mStep == TUTORIAL_STEP::TAP_BALLON) {
        if (GameScene* scene = GameScene::Find()) {
            scene->SpawnBallon();
        }
    }
    PlaceArrow(row);
    if (row.gameRuns) {
        engine::Time::SetTimeScale(1.0f);
    }

    SetTextBoxActive(row.textBox != TextBoxPlace::Hidden);
    if (engine::GameObject* box = mRootText.Get()) {
        // A hidden box also gets the upper position, since only Bottom is treated differently.
        box->SetLocalPosition(row.textBox == TextBoxPlace::Bottom ? engine::Vec3{0, -250, 0}
                                                                  : engine::Vec3{0, 420, 0});
    }
    if (engine::Label* text = mText.Get()) {
        text->SetText(mString);
    }

    if (arrow != nullptr) {
        // Minus one on both axes turns the arrow by half a turn about its origin. SetArrowPosition
        // later reads the sign of x to learn the direction, so the flip has to stay in the scale.
        arrow->SetLocalScale(row.flipped ? engine::Vec3{-1, -1, 1} : engine::Vec3{1, 1, 1});
        // Sprites are not mirrored by a negative scale: the flipped arrow has its own picture.
        if (engine::GameObject* upright = arrow->FindChild("Img")) {
            upright->SetActive(!row.flipped);
        }
        if (engine::GameObject* flipped = arrow->FindChild("ImgFlipped")) {
            flipped->SetActive(row.flipped);
        }
    }
    const bool showArrow = row.arrow != ArrowTarget::Hidden;
    SetArrowActive(showArrow);
    // The bobbing is a movement relative to the arrow's place, so it starts only after PlaceArrow
    // has set that place.
    if (showArrow) {
        StartBobbing(mStep == TUTORIAL_STEP::SLIDE_TO_MAX, row.flipped);
    }
}

void Tutorial::PlaceArrow(const TutorialRow& row) {
    engine::GameObject* arrow = mArrow.Get();
    if (arrow == nullptr) {
        return;
    }
    engine::World& world = GetWorld();
    // A UI control shares the arrow's space, so its position is taken over as it is. A null
    // control leaves the arrow at the local zero that Proceed set.
    auto onControl = [&](engine::GameObject* control) {
        if (control != nullptr) {
            arrow->SetPosition(control->Position());
        }
    };
    // World objects are seen by another camera, so their aim point has to be mapped first. The
    // depth is dropped, which keeps the arrow in the plane of its parent.
    auto projected = [&](const engine::GameObject* target, bool log) {
        if (target == nullptr) {
            return;
        }
        if (auto local = ProjectToArrowSpace(AimPoint(*target, row.flipped), log)) {
            arrow->SetLocalPosition({local->x, local->y, 0.0f});
        }
    };
    switch (row.arrow) {
        case ArrowTarget::Hidden:
        case ArrowTarget::Origin:
            break;
        case ArrowTarget::Control:
            onControl(world.FindPath(row.path));
            break;
        case ArrowTarget::ControlChild:
            if (engine::GameObject* parent = world.FindPath(row.path)) {
                const auto index = static_cast<std::size_t>(row.childIndex);
                // The index is checked against the current number of children. A negative
                // childIndex becomes huge in the cast and so also gives null.
                onControl(index < parent->ChildCount() ? parent->Child(index) : nullptr);
            }
            break;
        case ArrowTarget::TutorialGuest:
            // The order bubble over the guest's head, which the step asks the player to tap.
            if (const engine::GameObject* guest = mGuestObject.Get()) {
                // If the guest has no such child, the arrow falls back to the guest itself.
                const engine::GameObject* bubble = guest->FindChild("Fx_Bubble/Bg");
                projected(bubble != nullptr ? bubble : guest, false);
            }
            break;
        case ArrowTarget::StoreLocateButton: {
            Store* store = FirstStore();
            projected(store != nullptr ? store->Owner().FindChild("BtnLocate") : nullptr, true);
            break;
        }
        case ArrowTarget::WorldControl:
            projected(world.FindPath(row.path), true);
            break;
        case ArrowTarget::Balloon: {
            // The balloon the step has just put into the kitchen (the kitchen holds the
            // restaurant's own pictures too, so its first child need not be the balloon).
            GameScene* scene = GameScene::Find();
            engine::GameObject* balloon = scene != nullptr ? scene->GetBalloon() : nullptr;
            // Without a balloon from the scene, the kitchen's first child is taken as a stand-by
            // target. An empty kitchen gives null, and the arrow is not moved.
            if (balloon == nullptr) {
                Store* store = FirstStore();
                engine::GameObject* kitchen =
                    store != nullptr ? store->Owner().FindChild("Kitchen") : nullptr;
                balloon =
                    kitchen != nullptr && kitchen->ChildCount() > 0 ? kitchen->Child(0) : nullptr;
            }
            projected(balloon, false);
            break;
        }
    }
}

// Goes from the world to viewport coordinates with the world camera, and from there to a UI
// position with the UI camera. The two views share only the viewport, so it is the bridge between
// them. Returns nothing when there is no arrow.
std::optional<engine::Vec3> Tutorial::ProjectToArrowSpace(engine::Vec3 worldPoint, bool log) const {
    const engine::GameObject* arrow = mArrow.Get();
    if (arrow == nullptr) {
        return std::nullopt;
    }
    engine::World& world = GetWorld();
    const engine::Vec2 viewport = engine::Camera::WorldView(world).WorldToViewport(worldPoint);
    const engine::Vec3 uiPoint = engine::Camera::UiView(world).ViewportToWorld(viewport);
    engine::Vec3 local = uiPoint;
    if (const engine::GameObject* parent = arrow->Parent()) {
        const engine::Vec3 origin = parent->Position();
        const engine::Vec3 scale = parent->WorldScale();
        // Undoes the parent's position and scale: a UI x of 300 under a parent at 100 with scale 2
        // gives a local x of 100. Rotation is not undone, so the parent must stay unrotated. A
        // scale of 0 gives 0 instead of a division by zero.
        local = {scale.x != 0.0f ? (uiPoint.x - origin.x) / scale.x : 0.0f,
                 scale.y != 0.0f ? (uiPoint.y - origin.y) / scale.y : 0.0f, 0.0f};
    }
    if (log) {
        engine::LogInfo("p " + VecText({viewport.x, viewport.y, 0.0f}) + " / wp " +
                        VecText(uiPoint) + " / lp " + VecText(local) + " / " +
                        VecText({local.x, local.y, 0.0f}));
    }
    return local;
}

// Starts an endless movement from the arrow's current place. The tween ignores the time scale
// because many steps hold it at 0, where the arrow would otherwise freeze.
void Tutorial::StartBobbing(bool sideways, bool flipped) {
    engine::GameObject* arrow = mArrow.Get();
    if (arrow == nullptr) {
        return;
    }
    engine::TweenOptions options;
    options.ignoreTimeScale = true;
    options.ease = engine::Ease::Linear;
    if (sideways) {
        options.speed = 0.4f * kUnitPixels;
        options.loop = engine::TweenLoop::Restart;
        // The arrow slides 192 pixels to the right (0.3 of 640) and jumps back to its start for
        // the next pass, which shows the direction of the drag.
        engine::Tween::MoveBy(*arrow, {0.3f * kUnitPixels, 0.0f, 0.0f}, options);
        return;
    }
    // An upright arrow moves 32 pixels right and 32 down and returns the same way. A flipped one
    // moves left and up, so each swings along its own diagonal.
    const float step = 0.05f * kUnitPixels * (flipped ? -1.0f : 1.0f);
    options.speed = 0.2f * kUnitPixels;
    options.loop = engine::TweenLoop::PingPong;
    engine::Tween::MoveBy(*arrow, {step, -step, 0.0f}, options);
}

// Takes a world position, unlike the local one that Proceed resets. A visible arrow begins to bob
// from the new place, while a hidden one is only moved.
void Tutorial::SetArrowPosition(float x, float y, float z) {
    if (engine::GameObject* arrow = mArrow.Get()) {
        arrow->SetPosition({x, y, z});
        if (arrow->ActiveSelf()) {
            StartBobbing(mStep == TUTORIAL_STEP::SLIDE_TO_MAX, arrow->LocalScale().x < 0.0f);
        }
    }
}

void Tutorial::SetArrowActive(bool show) {
    if (engine::GameObject* arrow = mArrow.Get()) {
        arrow->SetActive(show);
    }
}

void Tutorial::SetTextBoxActive(bool show) {
    if (engine::GameObject* box = mRootText.Get()) {
        box->SetActive(show);
    }
}

// ---- Dialog_Tutorial_Scroll
// ----------------------------------------------------------------------

void Dialog_Tutorial_Scroll::Describe(engine::TypeBuilder<Dialog_Tutorial_Scroll>& type) {
    (void)type;
}

void Dialog_Tutorial_Scroll::OnStart() {
    engine::GameObject& self = Owner();
    auto* panel = self.GetComponent<engine::Panel>();
    // The depth is set on a panel, so one is added when the layout brings none.
    if (panel == nullptr) {
        panel = &self.AddComponent<engine::Panel>();
    }
    if (DialogHost* host = FindDialogHost()) {
        panel->SetDepth(host->GetDialogDepth(self));
    }
    Utils::SetLabelText(&self, "TextBox/Txt", "str.msg.tutorial.scroll");
    if (engine::GameObject* finger = self.FindChild("Finger")) {
        engine::TweenOptions options;
        options.ignoreTimeScale = true;
        options.ease = engine::Ease::Linear;
        options.loop = engine::TweenLoop::Restart;
        options.speed = 0.5f * Tutorial::kUnitPixels;
        // The finger travels 256 pixels to the left (0.4 of 640), then restarts from its first
        // place, so it shows a swipe in one direction. It too keeps moving while game time is
        // stopped.
        engine::Tween::MoveBy(*finger, {-0.4f * Tutorial::kUnitPixels, 0.0f, 0.0f}, options);
    }
}

void RegisterTutorialComponents() {
    RegisterDialogComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Tutorial>();
    registry.Register<Dialog_Tutorial_Scroll>();
}

}  // namespace pallamore
