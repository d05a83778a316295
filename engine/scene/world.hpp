#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/input.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/task.hpp"
#include "engine/scene/time.hpp"

namespace engine {

class Canvas;

// Fixed points of the frame where modules (UI input and hit tests, tweens, animation players,
// audio, scroll views, drawing) run their per-frame systems. See World::Step for the full order.
enum class FramePhase {
    Input,          // after the input state took this frame's events (UI hit tests, gestures)
    BeforeUpdate,   // after OnStart, before OnUpdate
    AfterUpdate,    // after OnUpdate, delayed calls and tasks (tweens, animation players, audio)
    Late,           // after OnLateUpdate (scroll views, layout)
    Render,         // drawing into FrameCanvas() (only when a canvas is set)
    RenderOverlay,  // drawing on top (debug overlays)
    EndOfFrame,     // after the end-of-frame tasks, before destruction
};

using FrameHook = std::function<void(World& world)>;
using FrameHookId = std::uint64_t;

// One running game world: the scene objects, the clocks, the input state, delayed calls, tasks
// and frame hooks. The newest living World is the current one (World::Current()); static helpers
// such as GameObject::Find and Time use it. Main thread only.
//
// The frame (Step), in this fixed order:
//   1. clocks advance (frame count + 1, real and game time, deltas);
//   2. input: the input state applies the events queued since the last frame; Input hooks;
//   3. main-thread queue: work posted from other threads runs;
//   4. start: OnStart of every enabled, active component that has not started (hierarchy order);
//   5. BeforeUpdate hooks;
//   6. OnUpdate of every started, enabled, active component (hierarchy order);
//   7. delayed calls due on game time (by due time, then scheduling order);
//   8. tasks waiting for the next frame, game seconds, real seconds or a condition resume
//      (in start order);
//   9. AfterUpdate hooks;
//  10. OnLateUpdate (hierarchy order);
//  11. Late hooks;
//  12. Render, then RenderOverlay hooks (when a frame canvas is set; the canvas records their
//      drawing and draws it once both are done, see Canvas::BeginFrame);
//  13. tasks waiting for the end of the frame resume;
//  14. EndOfFrame hooks;
//  15. destruction: objects and components destroyed during the frame are removed (OnDisable,
//      OnDestroy; their tasks and delayed calls end; handles to them read null);
//  16. a scene load requested during the frame runs.
// Hierarchy order is: roots in order, each object before its children, children in order,
// components in attach order. Every callback step iterates a snapshot taken when the step begins:
// objects created during a step join in the next step that takes a snapshot (a component added
// during OnUpdate starts in the next frame); objects destroyed during a step are skipped.
// Hooks of one phase run by ascending order value, then registration order.
// Pause, resume and quit are delivered between frames (SetPaused, Quit).
class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current world; aborts with a message when there is none.
    static World& Current();
    static World* CurrentOrNull();

    // ---- Objects ------------------------------------------------------------------------------
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    const std::vector<GameObject*>& Roots() const { return mRoots; }
    // The first active object named `nameOrPath`, or at a scene path (see GameObject::Find).
    GameObject* FindObject(std::string_view nameOrPath) const;
    // The first object (active or not) at a scene path "Root/Child" from a root.
    GameObject* FindPath(std::string_view path, bool includeInactive = true) const;
    std::size_t ObjectCount() const { return mObjects.size(); }

    // The first component of type T on an active object, in hierarchy order.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // Instances a parsed layout root under `parent` (as Resources::Instantiate does, without the
    // local position/scale reset and naming, which the caller applies). Null when `node` is
    // unusable (e.g. a template cycle); component or field errors are logged and skipped.
    GameObject* InstantiateLayout(const LayoutNode& node, GameObject* parent,
                                  std::string_view sourcePath);
    // A deep copy of `original` (its registered fields copied) under `parent`.
    GameObject* Clone(const GameObject& original, GameObject* parent);

    // Removes everything at once (OnDisable/OnDestroy run), persistent objects included. Between
    // frames only (refused with an error inside a frame).
    void DestroyAll();

    // ---- Frame --------------------------------------------------------------------------------
    // Runs one frame that took `realDeltaSeconds` of real time (see the order above).
    void Step(double realDeltaSeconds);
    bool InFrame() const { return mInFrame; }
    // True while the end-of-frame task step runs.
    bool InEndOfFrameStep() const { return mInEndOfFrameStep; }

    FrameClock& Clock() { return mClock; }
    const FrameClock& Clock() const { return mClock; }
    InputState& Input() { return mInput; }
    const InputState& Input() const { return mInput; }

    FrameHookId AddFrameHook(FramePhase phase, FrameHook hook, int order = 0);
    void RemoveFrameHook(FrameHookId id);

    // The canvas the Render hooks draw into this frame (null: no drawing). Not owned.
    void SetFrameCanvas(Canvas* canvas) { mFrameCanvas = canvas; }
    Canvas* FrameCanvas() const { return mFrameCanvas; }

    // The logical screen (720 x 1280 by default).
    SizeI ScreenSize() const { return mScreenSize; }
    void SetScreenSize(SizeI size) { mScreenSize = size; }
    // Where an object shows on screen, for taps on scene paths. The UI kit installs its own
    // resolver; the default maps the world position with scene units as pixels, the origin at
    // the screen centre and y up: screen = (w/2 + x, h/2 - y).
    using ScreenPointResolver = std::function<std::optional<Vec2>(const GameObject& object)>;
    void SetScreenPointResolver(ScreenPointResolver resolver);
    std::optional<Vec2> ScreenPointOf(const GameObject& object) const;

    // ---- Scenes -------------------------------------------------------------------------------
    // Loads the scene layout "Scenes/<name>" at the end of the current frame (at once when no
    // frame runs): every root that does not survive scene loads is destroyed, then the scene's
    // roots are instanced. `done` (optional) reports whether the scene was found.
    void LoadScene(std::string_view name, std::function<void(bool loaded)> done = {});
    // Loads at once (between frames; inside a frame it is deferred like LoadScene). False when the
    // scene layout does not exist (nothing is destroyed then).
    bool LoadSceneNow(std::string_view name);
    const std::string& ActiveSceneName() const { return mSceneName; }

    // ---- Application state --------------------------------------------------------------------
    // Delivers OnPause(paused) to enabled, active components when the state changes.
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }
    // Game code asks the application to quit; the main loop ends after the current frame.
    void RequestQuit() { mQuitRequested = true; }
    bool QuitRequested() const { return mQuitRequested; }
    // Delivers OnQuit to every created component (once per component); the main loop calls it
    // before ending.
    void Quit();

    // ---- Internals used by components, objects and tasks --------------------------------------
    struct DelayedCall;
    std::size_t PendingCallCount() const;
    std::size_t RunningTaskCount() const;

  private:
    friend class GameObject;
    friend class Component;
    friend class Resources;
    friend struct detail::TaskRunner;
    friend void detail::AttachComponent(GameObject&, std::unique_ptr<Component>, const TypeInfo&);

    struct Hook {
        FrameHookId id;
        FramePhase phase;
        int order;
        FrameHook fn;
    };

    void RunHooks(FramePhase phase);
    void RunStartStep();
    void RunUpdateStep(bool late);
    void RunDelayedCalls();
    void RunTasks(bool endOfFrame);
    void RunDestroyStep();
    void RunPendingSceneLoad();
    bool LoadSceneInternal(const std::string& name);

    // Component lifecycle reconciliation.
    void RefreshLifecycle(GameObject& object);
    void RefreshComponent(Component& component);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void DetachFromParent(GameObject& object);
    // The components of the active subtrees in hierarchy order; with `callback`, only those whose
    // type has code for it.
    template <typename Entry>
    void CollectHierarchy(std::vector<Entry>& out,
                          std::optional<FrameCallback> callback = std::nullopt) const;
    // Objects or components holding `affected` came, went, moved or changed their active flag
    // below `parent` (null: among the roots): when they hold components of the update steps, the
    // update lists of `parent` and its ancestors are built again before the next step.
    void FrameListsChanged(GameObject* parent, const detail::FrameComponentCount& affected);
    // The update steps' list of `object`'s subtree, built again when it changed.
    const std::vector<std::uintptr_t>& FrameList(GameObject& object);
    // The list of the whole world (the update steps' snapshot), built again when it changed.
    const std::vector<std::uintptr_t>& WorldFrameList();
    // Adds `count` to (or, with `remove`, takes it from) the subtree frame-component counts of
    // `object` and its ancestors.
    static void AddFrameComponents(GameObject* object, detail::FrameComponentCount count,
                                   bool remove = false);
    void StopTasksOf(const Component& component);
    void CancelCallsOf(const Component& component, std::string_view method);
    bool ScheduleCall(Component& component, std::string_view method, double delay, double interval);
    bool IsCallPendingFor(const Component& component, std::string_view method) const;
    TaskHandle StartTaskFor(Component& component, Task task);
    void ResumeRunner(const std::shared_ptr<detail::TaskRunner>& runner);

    struct PendingRef;
    GameObject* InstantiateInternal(const LayoutNode& node, GameObject* parent,
                                    std::string_view sourcePath,
                                    const std::optional<std::string>& name, bool resetTransform);
    GameObject* BuildNode(const LayoutNode& node, GameObject* parent, std::string_view sourcePath,
                          int depth, GameObject* layoutRoot, std::vector<PendingRef>& refs,
                          std::vector<GameObject*>& built);
    void FinishBuild(std::vector<PendingRef>& refs, const std::vector<GameObject*>& built,
                     const std::vector<GameObject*>& roots);
    void DeleteSubtree(GameObject& object);

    World* mPrevious = nullptr;
    std::vector<std::unique_ptr<GameObject>> mObjects;
    std::vector<GameObject*> mRoots;
    std::vector<Handle<GameObject>> mPendingObjectDestroys;
    std::vector<Handle<Component>> mPendingComponentDestroys;
    std::vector<std::unique_ptr<DelayedCall>> mCalls;
    std::uint64_t mNextCallSeq = 1;
    // The components of the update steps over the whole world, in hierarchy order (the
    // snapshot of both steps), built again from the objects' kept lists when something changed.
    // It holds plain pointers: nothing is deleted inside a step, and every deletion marks the
    // lists it touches, so a list in use never holds a deleted component.
    std::vector<std::uintptr_t> mFrameList;
    bool mFrameListDirty = true;
    // Some component may wait for its OnStart (one was enabled before it started).
    bool mStartPending = true;
    std::vector<std::shared_ptr<detail::TaskRunner>> mTasks;
    std::uint64_t mNextTaskSeq = 1;
    std::vector<Hook> mHooks;
    FrameHookId mNextHookId = 1;
    FrameClock mClock;
    InputState mInput;
    Canvas* mFrameCanvas = nullptr;
    SizeI mScreenSize{720, 1280};
    ScreenPointResolver mScreenResolver;
    std::string mSceneName;
    std::optional<std::string> mPendingScene;
    std::vector<std::function<void(bool)>> mPendingSceneCallbacks;
    bool mInFrame = false;
    bool mInEndOfFrameStep = false;
    bool mPaused = false;
    bool mQuitRequested = false;
    bool mQuitDelivered = false;
    bool mTearingDown = false;
};

template <typename T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (GameObject* root : mRoots) {
        if (T* found = root->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> result;
    for (GameObject* root : mRoots) {
        auto part = root->GetComponentsInChildren<T>(includeInactive);
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// Application-level shortcuts on the current world.
class Application {
  public:
    // Asks the main loop to quit after the current frame (OnQuit callbacks then run).
    static void Quit();
    static bool IsPaused();
    // The current world's screen size.
    static SizeI ScreenSize();
};

}  // namespace engine
