// The frame loop of a World. One frame (World::Step) runs these steps in this fixed order, the
// same in every run:
//
//   1. clocks: frame count + 1; real time += the frame's real duration; game delta = real delta
//      (capped at FrameClock::kMaxFrameDelta) x time scale; game time += game delta;
//   2. input: the input state applies the events queued since the last frame; Input hooks;
//   3. main-thread queue: work posted from other threads runs, in posting order;
//   4. start: OnStart of every enabled, active component that has not started;
//   5. BeforeUpdate hooks;
//   6. OnUpdate of every started, enabled, active component;
//   7. delayed calls whose game time has come (by due time, then scheduling order);
//   8. tasks waiting for the next frame, game seconds, real seconds or a condition (start order);
//   9. AfterUpdate hooks (tweens, animation players, audio);
//  10. OnLateUpdate of every started, enabled, active component;
//  11. Late hooks (scroll views, layout);
//  12. Render and RenderOverlay hooks, when a frame canvas is set;
//  13. tasks waiting for the end of the frame;
//  14. EndOfFrame hooks;
//  15. destruction of the objects and components destroyed during the frame (OnDisable, then
//      OnDestroy; their tasks and delayed calls end; handles read null from here on);
//  16. the scene load requested during the frame (old scene roots destroyed, new ones built).
//
// Callback steps walk a snapshot taken when the step begins, in hierarchy order (roots in order,
// an object before its children, components in attach order). Objects created during a step are
// not in its snapshot; objects destroyed during it are skipped. Pause, resume and quit are
// delivered between frames.

#include "engine/scene/world.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/render/canvas.hpp"
#include "engine/scene/detail/pending_ref.hpp"
#include "engine/scene/detail/task_runner.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

// The world that World::Current() returns. A new world puts itself here and remembers the one
// before in mPrevious; Step and LoadSceneInternal switch it for their own duration and then put
// the old value back.
World* gCurrent = nullptr;

// Limits the rounds of destruction, since each OnDestroy may create or destroy further objects and
// the rounds might otherwise never end.
constexpr int kMaxDestroyPasses = 16;
// Accumulated frame deltas are not exact: a wait of 1 s at 30 frames per second must end on the
// 30th frame, not the 31st.
constexpr double kTimeEpsilon = 1e-6;

// Runs one component callback and turns an exception into a log line, so one failing component
// does not stop the step for the others. The message reads the component and its owner, so both
// must still exist when the call throws.
template <typename F>
void Guarded(const Component& component, const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        LogError(std::string(what) + " of " + component.Type().Name() + " on \"" +
                 component.Owner().Path() + "\" failed: " + e.what());
    } catch (...) {
        LogError(std::string(what) + " of " + component.Type().Name() + " on \"" +
                 component.Owner().Path() + "\" failed with an unknown exception");
    }
}

// Compares the segments from last to first while climbing the parents. For Btn under Menu under a
// root Canvas, "Menu/Btn" matches unanchored; anchored it fails, because the climb stops at Canvas
// instead of running out of parents.
bool NameMatchesSuffix(const GameObject& object, const std::vector<std::string_view>& segments,
                       bool anchored) {
    const GameObject* o = &object;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (o == nullptr || o->Name() != *it) {
            return false;
        }
        o = o->Parent();
    }
    return !anchored || o == nullptr;
}

// The segments are views into `path`, so its text must outlive them. Empty pieces are kept: "a//b"
// gives "a", "" and "b", and an empty path gives one empty segment.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            return segments;
        }
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

// One scheduled method call. The target is kept as an id and the method as a name, and both are
// looked up again when the call is due, so an entry may outlive its component.
struct World::DelayedCall {
    ObjectId target;
    std::string method;
    double due = 0.0;
    double interval = 0.0;  // > 0: repeating
    std::uint64_t sequence = 0;
    // Cancelling only sets this mark. The entry is erased at the end of RunDelayedCalls, which
    // holds plain pointers to entries while it runs callbacks.
    bool cancelled = false;
};

// ---- Construction and access ------------------------------------------------------------------

World::World() : mPrevious(gCurrent) {
    gCurrent = this;
}

// Objects go first, so their callbacks still have a world to work with; then the remaining tasks
// are ended. gCurrent is put back only if it still points here, because a world created later may
// have taken its place.
World::~World() {
    mTearingDown = true;
    DestroyAll();
    for (auto& runner : mTasks) {
        runner->Finish();
    }
    mTasks.clear();
    mCalls.clear();
    if (gCurrent == this) {
        gCurrent = mPrevious;
    }
}

// A reference cannot express a missing world, so this ends the process. Code that can do without a
// world uses CurrentOrNull().
World& World::Current() {
    if (gCurrent == nullptr) {
        std::fputs("engine: no World exists (create one before using scene objects)\n", stderr);
        std::abort();
    }
    return *gCurrent;
}

World* World::CurrentOrNull() {
    return gCurrent;
}

// ---- Objects ------------------------------------------------------------------------------------

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& created = *object;
    // The object's slot in mObjects, taken before the push when the size equals the new index.
    // DeleteSubtree relies on it to remove the object without a search.
    created.mWorldIndex = mObjects.size();
    mObjects.push_back(std::move(object));
    if (parent != nullptr && &parent->GetWorld() != this) {
        LogError("parent \"" + parent->Path() + "\" lives in another world; \"" + created.Name() +
                 "\" becomes a root");
        parent = nullptr;
    }
    created.mParent = parent;
    if (parent != nullptr) {
        parent->mChildren.push_back(&created);
        // An object created under a parent that is about to be destroyed goes with it, so it
        // carries the mark from the start.
        created.mDestroyPending = parent->mDestroyPending;
    } else {
        mRoots.push_back(&created);
    }
    return created;
}

// Searches active objects depth first, in hierarchy order, and returns the first match. "Btn" or
// "Menu/Btn" matches at any depth, while "/Canvas/Btn" needs Canvas to be a root.
GameObject* World::FindObject(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) {
        return nullptr;
    }
    const bool anchored = nameOrPath.front() == '/';
    if (anchored) {
        nameOrPath.remove_prefix(1);
    }
    const std::vector<std::string_view> segments = SplitPath(nameOrPath);
    // The stack is filled in reverse so that the first root, and below it the first child, is
    // popped first.
    std::vector<GameObject*> stack(mRoots.rbegin(), mRoots.rend());
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (!object->ActiveSelf()) {
            continue;  // inactive subtrees hold no active object
        }
        if (NameMatchesSuffix(*object, segments, anchored)) {
            return object;
        }
        stack.insert(stack.end(), object->mChildren.rbegin(), object->mChildren.rend());
    }
    return nullptr;
}

// Unlike FindObject, this reads the path from a root downwards, with or without a leading slash:
// "Canvas/Menu/Btn" is split into the root name "Canvas" and the rest "Menu/Btn".
GameObject* World::FindPath(std::string_view path, bool includeInactive) const {
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    if (path.empty()) {
        return nullptr;
    }
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Roots may share a name, so the search goes on when one of them lacks the rest of the path or
    // holds it inactive.
    for (GameObject* root : mRoots) {
        if (root->Name() != rootName) {
            continue;
        }
        GameObject* found = root->FindChild(rest);
        if (found != nullptr && (includeInactive || found->ActiveInHierarchy())) {
            return found;
        }
    }
    return nullptr;
}

// Adds the count to the object and all its ancestors, or subtracts it with `remove`. This keeps
// mFrameComponents the total of a whole subtree, which lets the walks skip branches without
// interested components. The object's own share, mOwnFrameComponents, is left to the caller.
void World::AddFrameComponents(GameObject* object, detail::FrameComponentCount count, bool remove) {
    if (count.IsZero()) {
        return;
    }
    for (; object != nullptr; object = object->mParent) {
        object->mFrameComponents.Add(count, remove);
    }
}

namespace {

// Tags of a frame list's entries: the low bits of the component's address.
constexpr std::uintptr_t kTakesUpdate = 1;
constexpr std::uintptr_t kTakesLateUpdate = 2;
constexpr std::uintptr_t kTagBits = kTakesUpdate | kTakesLateUpdate;
// An alignment above 3 leaves the two low address bits zero, so they can hold the tags. A
// component at 0x1000 that takes both steps is stored as 0x1003, and masking with ~kTagBits gives
// the address back.
static_assert(alignof(Component) > kTagBits);

// Start counts are left out because RunStartStep walks the hierarchy itself and does not use the
// frame lists.
bool TakesFrameSteps(const detail::FrameComponentCount& count) {
    return count.update != 0 || count.lateUpdate != 0;
}

}  // namespace

// Marks the cached lists from `parent` up to the world as stale. The whole chain is needed because
// each list holds copies of its children's entries. A change that touches no update callbacks
// leaves the lists as they are.
void World::FrameListsChanged(GameObject* parent, const detail::FrameComponentCount& affected) {
    if (!TakesFrameSteps(affected)) {
        return;
    }
    for (GameObject* object = parent; object != nullptr; object = object->mParent) {
        object->mFrameListDirty = true;
    }
    mFrameListDirty = true;
}

// Returns the cached list of a subtree, rebuilding only the stale parts: a change deep in one
// branch rebuilds the lists on its way up and copies those of the untouched siblings. The object's
// own active flag is not looked at here; the callers leave inactive objects out.
const std::vector<std::uintptr_t>& World::FrameList(GameObject& object) {
    if (!object.mFrameListDirty) {
        return object.mFrameList;
    }
    std::vector<std::uintptr_t>& list = object.mFrameList;
    list.clear();
    if (TakesFrameSteps(object.mOwnFrameComponents)) {
        for (const auto& component : object.mComponents) {
            const TypeInfo& type = component->Type();
            const std::uintptr_t tags =
                (type.HasFrameCallback(FrameCallback::Update) ? kTakesUpdate : 0) |
                (type.HasFrameCallback(FrameCallback::LateUpdate) ? kTakesLateUpdate : 0);
            if (tags != 0) {
                list.push_back(reinterpret_cast<std::uintptr_t>(component.get()) | tags);
            }
        }
    }
    // Own entries stand before the children's, which gives hierarchy order. Inactive children are
    // left out, so this list becomes stale when a child's active state changes.
    for (GameObject* child : object.mChildren) {
        if (child->ActiveSelf() && TakesFrameSteps(child->mFrameComponents)) {
            const std::vector<std::uintptr_t>& part = FrameList(*child);
            list.insert(list.end(), part.begin(), part.end());
        }
    }
    object.mFrameListDirty = false;
    return list;
}

// Joins the lists of the active roots into one flat list, so that an update step in an unchanged
// scene needs no walk through the tree.
const std::vector<std::uintptr_t>& World::WorldFrameList() {
    if (mFrameListDirty) {
        mFrameList.clear();
        for (GameObject* root : mRoots) {
            if (root->ActiveSelf() && TakesFrameSteps(root->mFrameComponents)) {
                const std::vector<std::uintptr_t>& part = FrameList(*root);
                mFrameList.insert(mFrameList.end(), part.begin(), part.end());
            }
        }
        mFrameListDirty = false;
    }
    return mFrameList;
}

// The counts and lists of the old ancestors are corrected first, while mParent still leads to
// them. Afterwards the object is in neither a child list nor mRoots, so the caller has to attach
// or delete it.
void World::DetachFromParent(GameObject& object) {
    FrameListsChanged(object.mParent, object.mFrameComponents);
    AddFrameComponents(object.mParent, object.mFrameComponents, true);
    auto& siblings = object.mParent != nullptr ? object.mParent->mChildren : mRoots;
    auto it = std::find(siblings.begin(), siblings.end(), &object);
    if (it != siblings.end()) {
        siblings.erase(it);
    }
    object.mParent = nullptr;
}

// Appends the components of active objects in hierarchy order. With a callback given, subtrees
// whose count for it is zero are skipped and only components concerned by it are taken; without
// one, every component of an active object is.
template <typename Entry>
void World::CollectHierarchy(std::vector<Entry>& out, std::optional<FrameCallback> callback) const {
    std::vector<GameObject*> stack;
    auto push = [&](const std::vector<GameObject*>& objects) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (!callback || (*it)->mFrameComponents.For(*callback) != 0) {
                stack.push_back(*it);
            }
        }
    };
    push(mRoots);
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (!object->ActiveSelf()) {
            continue;
        }
        if (!callback || object->mOwnFrameComponents.For(*callback) != 0) {
            for (const auto& component : object->mComponents) {
                // For Start the test is whether the component has started, not whether it has an
                // OnStart: one without it must be marked as started too, or RunUpdateStep would
                // pass over it for good.
                const bool visits =
                    !callback || (*callback == FrameCallback::Start
                                      ? !component->mStarted
                                      : component->Type().HasFrameCallback(*callback));
                if (visits) {
                    out.emplace_back(component.get());
                }
            }
        }
        push(object->mChildren);
    }
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void World::RefreshComponent(Component& component) {
    // Compares the callbacks already delivered with the state the component should be in and
    // delivers the difference. It can therefore be called after any change, and a call with
    // nothing changed delivers no lifecycle callback.
    GameObject& owner = *component.mOwner;
    // Nothing is delivered while the owner is under construction, so a refresh has to follow once
    // mBuilding is cleared.
    if (owner.mBuilding) {
        return;
    }
    const Handle<Component> self(&component);
    if (!component.mCreated && !component.mDestroyPending && owner.ActiveInHierarchy()) {
        // Set before the callback, so a refresh caused from inside OnCreate does not create the
        // component twice.
        component.mCreated = true;
        Guarded(component, "OnCreate", [&] { component.OnCreate(); });
    }
    // OnCreate may have led to the component's deletion; the handle then reads null and the
    // reference must not be touched.
    if (!self) {
        return;
    }
    // Read only after OnCreate, which may itself have disabled the component or deactivated its
    // object.
    const bool want = component.mCreated && component.mEnabled && owner.ActiveInHierarchy();
    if (want && !component.mEnableDelivered) {
        component.mEnableDelivered = true;
        // Tells RunStartStep that there is something to start; without it that step skips its
        // walk.
        if (!component.mStarted) {
            mStartPending = true;
        }
        Guarded(component, "OnEnable", [&] { component.OnEnable(); });
    } else if (!want && component.mEnableDelivered) {
        component.mEnableDelivered = false;
        Guarded(component, "OnDisable", [&] { component.OnDisable(); });
    }
    // Only an inactive object ends the tasks. Disabling just the component delivers OnDisable but
    // lets its tasks run on.
    if (self && !owner.ActiveInHierarchy()) {
        StopTasksOf(component);
    }
}

// The handles are collected before the first callback runs, since callbacks may add, move or
// delete parts of the subtree. Components deleted meanwhile read null and are skipped.
void World::RefreshLifecycle(GameObject& object) {
    std::vector<Handle<Component>> components;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (const auto& component : o->mComponents) {
            components.emplace_back(component.get());
        }
        stack.insert(stack.end(), o->mChildren.rbegin(), o->mChildren.rend());
    }
    for (const auto& handle : components) {
        if (Component* component = handle.Get()) {
            RefreshComponent(*component);
        }
    }
}

void World::DestroyComponentNow(Component& component) {
    const Handle<Component> self(&component);
    // Set first, so that the callbacks below can neither start tasks nor schedule calls on this
    // component.
    component.mDestroyPending = true;
    if (component.mEnableDelivered) {
        component.mEnableDelivered = false;
        Guarded(component, "OnDisable", [&] { component.OnDisable(); });
    }
    StopTasksOf(component);
    // The empty name stands for calls to any method.
    CancelCallsOf(component, {});
    // OnDestroy is the counterpart of OnCreate: a component whose object was never active got
    // neither.
    if (component.mCreated) {
        component.mCreated = false;
        Guarded(component, "OnDestroy", [&] { component.OnDestroy(); });
    }
    if (!self) {
        return;
    }
    auto& list = component.mOwner->mComponents;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& owned) { return owned.get() == &component; });
    if (it != list.end()) {
        // Ownership moves to a local, so the component is out of the list but still readable for
        // its type and owner while the counts are corrected. It is freed at the end of this block.
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
        // mStarted matters because RunStartStep has already taken a started component out of the
        // start counts; subtracting it again would make them wrong.
        const auto count = detail::FrameComponentCount::Of(doomed->Type(), doomed->mStarted);
        FrameListsChanged(doomed->mOwner, count);
        GameObject& owner = *doomed->mOwner;
        owner.mOwnFrameComponents.Add(count, true);
        AddFrameComponents(&owner, count, true);
    }
}

// Works in passes over the whole subtree: mark everything, deliver OnDisable, deliver OnDestroy,
// then delete. Handles are used throughout because a callback in one pass may delete what a later
// one would visit.
void World::DestroyObjectNow(GameObject& object) {
    const Handle<GameObject> self(&object);
    std::vector<Handle<GameObject>> marked;
    std::vector<Handle<Component>> components;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->mDestroyPending = true;
        marked.emplace_back(o);
        for (const auto& component : o->mComponents) {
            component->mDestroyPending = true;
            components.emplace_back(component.get());
        }
        stack.insert(stack.end(), o->mChildren.rbegin(), o->mChildren.rend());
    }
    // A pass of its own, so that the OnDisable calls of the whole subtree come before its first
    // OnDestroy.
    for (const auto& handle : components) {
        Component* component = handle.Get();
        if (component != nullptr && component->mEnableDelivered) {
            component->mEnableDelivered = false;
            Guarded(*component, "OnDisable", [&] { component->OnDisable(); });
        }
    }
    for (const auto& handle : components) {
        if (Component* component = handle.Get()) {
            StopTasksOf(*component);
            CancelCallsOf(*component, {});
            if (component->mCreated) {
                component->mCreated = false;
                Guarded(*component, "OnDestroy", [&] { component->OnDestroy(); });
            }
        }
    }
    if (GameObject* alive = self.Get()) {
        DeleteSubtree(*alive);
    }
    // An object the callbacks moved out of the subtree has had its OnDestroy and can take no
    // further Destroy(): it goes now as well, or it would stay in the scene for good.
    for (const auto& handle : marked) {
        if (GameObject* moved = handle.Get()) {
            DeleteSubtree(*moved);
        }
    }
}

// Frees a subtree without lifecycle callbacks. Each recursive call takes the last child out of
// mChildren, which is what ends the loop.
void World::DeleteSubtree(GameObject& object) {
    while (!object.mChildren.empty()) {
        DeleteSubtree(*object.mChildren.back());
    }
    DetachFromParent(object);
    // Tasks and calls of components added during the callbacks above end as well.
    for (const auto& component : object.mComponents) {
        StopTasksOf(*component);
        CancelCallsOf(*component, {});
    }
    // Fills the gap with the last object instead of shifting the rest: with five objects, deleting
    // index 1 moves the one at index 4 there and sets its mWorldIndex to 1. The order of mObjects
    // therefore means nothing; hierarchy order comes from mRoots and mChildren.
    const std::size_t index = object.mWorldIndex;
    std::unique_ptr<GameObject> doomed = std::move(mObjects[index]);
    if (index + 1 != mObjects.size()) {
        mObjects[index] = std::move(mObjects.back());
        mObjects[index]->mWorldIndex = index;
    }
    mObjects.pop_back();
}

void World::DestroyAll() {
    // The steps of a frame hold plain component addresses, which immediate deletion would leave
    // dangling.
    if (mInFrame) {
        LogError("World::DestroyAll called inside a frame; use Destroy() on the objects instead");
        return;
    }
    mPendingObjectDestroys.clear();
    mPendingComponentDestroys.clear();
    for (int pass = 0; pass < kMaxDestroyPasses && !mRoots.empty(); ++pass) {
        // Callbacks may change mRoots, so each pass works on a copy made of handles. Roots they
        // create are dealt with in the next pass.
        std::vector<Handle<GameObject>> roots(mRoots.begin(), mRoots.end());
        for (const auto& root : roots) {
            if (GameObject* object = root.Get()) {
                DestroyObjectNow(*object);
            }
        }
    }
    while (!mRoots.empty()) {  // created again and again by callbacks: removed without them
        DeleteSubtree(*mRoots.back());
    }
    mPendingObjectDestroys.clear();
    mPendingComponentDestroys.clear();
}

// ---- The frame
// ------------------------------------------------------------------------------------

void World::Step(double realDeltaSeconds) {
    // A nested step could rebuild the frame list that an outer update step is still reading.
    if (mInFrame) {
        LogError("World::Step called inside a frame; ignored");
        return;
    }
    // Restored at the end, so stepping one world while another is current does not change which
    // one is current afterwards.
    World* previous = gCurrent;
    gCurrent = this;
    mInFrame = true;

    mClock.Advance(realDeltaSeconds);
    mInput.BeginFrame(mClock.RealTime());
    RunHooks(FramePhase::Input);
    MainThreadQueue::Default().Drain();
    RunStartStep();
    RunHooks(FramePhase::BeforeUpdate);
    RunUpdateStep(false);
    RunDelayedCalls();
    RunTasks(false);
    RunHooks(FramePhase::AfterUpdate);
    RunUpdateStep(true);
    RunHooks(FramePhase::Late);
    if (mFrameCanvas != nullptr) {
        // The frame's drawing is recorded and drawn once it is complete (see Canvas).
        mFrameCanvas->BeginFrame();
        RunHooks(FramePhase::Render);
        RunHooks(FramePhase::RenderOverlay);
        mFrameCanvas->EndFrame();
    }
    mInEndOfFrameStep = true;
    RunTasks(true);
    mInEndOfFrameStep = false;
    RunHooks(FramePhase::EndOfFrame);
    RunDestroyStep();

    // Cleared before the pending load, so a LoadScene called from the load's callbacks takes
    // effect at once instead of being queued for the next frame.
    mInFrame = false;
    RunPendingSceneLoad();
    gCurrent = previous;
}

// Keeps mHooks sorted by phase, then order. The new hook goes before the first greater one, so
// equals run in the order they were added: next to hooks of order 0 and 10, another 0 lands
// between them.
FrameHookId World::AddFrameHook(FramePhase phase, FrameHook hook, int order) {
    const FrameHookId id = mNextHookId++;
    auto position = std::find_if(mHooks.begin(), mHooks.end(), [&](const Hook& h) {
        return h.phase > phase || (h.phase == phase && h.order > order);
    });
    mHooks.insert(position, Hook{id, phase, order, std::move(hook)});
    return id;
}

void World::RemoveFrameHook(FrameHookId id) {
    std::erase_if(mHooks, [id](const Hook& h) { return h.id == id; });
}

// Works on copies of the phase's hooks, because a hook may add or remove others. One added during
// the pass runs the next time its phase comes round.
void World::RunHooks(FramePhase phase) {
    std::vector<std::pair<FrameHookId, FrameHook>> hooks;
    for (const Hook& hook : mHooks) {
        if (hook.phase == phase) {
            hooks.emplace_back(hook.id, hook.fn);
        }
    }
    for (auto& [id, fn] : hooks) {
        const FrameHookId current = id;
        if (std::none_of(mHooks.begin(), mHooks.end(),
                         [current](const Hook& h) { return h.id == current; })) {
            continue;  // removed by an earlier hook of this pass
        }
        try {
            fn(*this);
        } catch (const std::exception& e) {
            LogError(std::string("frame hook failed: ") + e.what());
        } catch (...) {
            LogError("frame hook failed with an unknown exception");
        }
    }
}

// Only a component enabled before it started can start, and every such one is waiting since
// mStartPending was last cleared: without one the walk would start nothing.
void World::RunStartStep() {
    if (!mStartPending) {
        return;
    }
    // Cleared before the callbacks, so a component that an OnStart enables raises it again and
    // starts in the next frame.
    mStartPending = false;
    std::vector<Handle<Component>> snapshot;
    CollectHierarchy(snapshot, FrameCallback::Start);
    for (const auto& handle : snapshot) {
        Component* component = handle.Get();
        // Checked for each component at its turn, since an earlier OnStart may have disabled or
        // doomed it. A disabled one is not lost: RefreshComponent raises mStartPending when it is
        // enabled later.
        if (component == nullptr || component->mStarted || !component->mEnableDelivered ||
            component->mDestroyPending) {
            continue;
        }
        // The flag and the start counts have to change together, because DestroyComponentNow uses
        // the flag to decide what to subtract.
        component->mStarted = true;
        const detail::FrameComponentCount started{1, 0, 0};
        component->mOwner->mOwnFrameComponents.Add(started, true);
        AddFrameComponents(component->mOwner, started, true);
        if (component->Type().HasFrameCallback(FrameCallback::Start)) {
            Guarded(*component, "OnStart", [&] { component->OnStart(); });
        }
    }
}

void World::RunUpdateStep(bool late) {
    // Changes made by the callbacks take effect in the next step: the list is only built again
    // when a step begins (and steps do not nest).
    const std::vector<std::uintptr_t>& components = WorldFrameList();
    const std::uintptr_t takes = late ? kTakesLateUpdate : kTakesUpdate;
    constexpr std::size_t kAhead = 4;  // components fetched ahead: they lie all over the heap
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i + kAhead < components.size()) {
            const auto* ahead = reinterpret_cast<const char*>(components[i + kAhead] & ~kTagBits);
            // Prefetching is a hint and changes no result. The tags are masked off first, as they
            // are not part of the address.
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        // The tag answers this without reading the component's memory, which saves a cache miss
        // for those that take only the other step.
        if ((components[i] & takes) == 0) {
            continue;
        }
        auto* component = reinterpret_cast<Component*>(components[i] & ~kTagBits);
        // The list also holds components that are disabled or not yet started, so these flags are
        // read at each turn. That way a component disabled by an earlier callback is skipped in
        // the same step.
        if (!component->mStarted || !component->mEnableDelivered || component->mDestroyPending) {
            continue;
        }
        if (late) {
            Guarded(*component, "OnLateUpdate", [&] { component->OnLateUpdate(); });
        } else {
            Guarded(*component, "OnUpdate", [&] { component->OnUpdate(); });
        }
    }
}

void World::RunDestroyStep() {
    for (int pass = 0; pass < kMaxDestroyPasses; ++pass) {
        if (mPendingObjectDestroys.empty() && mPendingComponentDestroys.empty()) {
            return;
        }
        // The requests are moved to locals because the callbacks may queue new ones, which the
        // next pass handles. Single components go before whole objects.
        auto components = std::move(mPendingComponentDestroys);
        auto objects = std::move(mPendingObjectDestroys);
        mPendingComponentDestroys.clear();
        mPendingObjectDestroys.clear();
        for (const auto& handle : components) {
            if (Component* component = handle.Get()) {
                DestroyComponentNow(*component);
            }
        }
        for (const auto& handle : objects) {
            if (GameObject* object = handle.Get()) {
                DestroyObjectNow(*object);
            }
        }
    }
    // Destroy requests made by OnDestroy over and over again wait for the next frame.
}

// ---- Delayed calls
// ----------------------------------------------------------------------------------

bool World::ScheduleCall(Component& component, std::string_view method, double delay,
                         double interval) {
    // The name is checked when the call is scheduled, so a mistake is reported by the code that
    // made it and not later, when the call is due. Methods with a parameter are refused because a
    // delayed call has no argument to give.
    const MethodInfo* info = component.Type().FindMethod(method);
    if (info == nullptr) {
        LogError("delayed call: no method \"" + std::string(method) + "\" registered on " +
                 component.Type().Name());
        return false;
    }
    if (info->param != MethodParam::None) {
        LogError("delayed call: method \"" + std::string(method) + "\" of " +
                 component.Type().Name() + " takes an argument");
        return false;
    }
    if (component.mDestroyPending) {
        return false;
    }
    // Written as a negated comparison so that NaN becomes 0 along with negative delays.
    if (!(delay > 0.0)) {
        delay = 0.0;
    }
    auto call = std::make_unique<DelayedCall>();
    call->target = component.Id();
    call->method = std::string(method);
    // Times are in game seconds, so they follow the time scale. At game time 10, a delay of 2 with
    // an interval of 0.5 is due at 12, then 12.5, then 13.
    call->due = mClock.GameTime() + delay;
    call->interval = interval;
    call->sequence = mNextCallSeq++;
    mCalls.push_back(std::move(call));
    return true;
}

// An empty method name cancels all of the component's calls. It is fine to use this from inside a
// delayed call, since entries are only marked.
void World::CancelCallsOf(const Component& component, std::string_view method) {
    for (auto& call : mCalls) {
        if (call->target == component.Id() && (method.empty() || call->method == method)) {
            call->cancelled = true;
        }
    }
}

bool World::IsCallPendingFor(const Component& component, std::string_view method) const {
    return std::any_of(mCalls.begin(), mCalls.end(), [&](const auto& call) {
        return !call->cancelled && call->target == component.Id() &&
               (method.empty() || call->method == method);
    });
}

// Cancelled entries may still be in the list until the next RunDelayedCalls. A repeating call
// counts once.
std::size_t World::PendingCallCount() const {
    return static_cast<std::size_t>(std::count_if(
        mCalls.begin(), mCalls.end(), [](const auto& call) { return !call->cancelled; }));
}

void World::RunDelayedCalls() {
    const double now = mClock.GameTime() + kTimeEpsilon;
    // Collected before any call runs, so a call scheduled by a callback waits for the next frame
    // even with no delay. The pointers survive growth of mCalls because each entry has its own
    // allocation.
    std::vector<DelayedCall*> due;
    for (auto& call : mCalls) {
        if (!call->cancelled && call->due <= now) {
            due.push_back(call.get());
        }
    }
    std::sort(due.begin(), due.end(), [](const DelayedCall* a, const DelayedCall* b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    for (DelayedCall* call : due) {
        if (call->cancelled) {
            continue;  // cancelled by an earlier call of this step
        }
        auto* component = static_cast<Component*>(ObjectRegistry::Resolve(call->target));
        if (component == nullptr || component->mDestroyPending) {
            call->cancelled = true;
            continue;
        }
        // Rescheduled before the call runs, so a cancel from inside it takes effect and a one-time
        // call no longer counts as pending. The next time is based on the due time, not on now:
        // due at 1.0 with interval 0.5 and run at 1.2, it comes again at 1.5. A call runs at most
        // once per step, even when several intervals have passed.
        if (call->interval > 0.0) {
            call->due += call->interval;
        } else {
            call->cancelled = true;
        }
        const MethodInfo* method = component->Type().FindMethod(call->method);
        if (method != nullptr) {
            Guarded(*component, "delayed call", [&] { method->invoke(*component, nullptr); });
        }
    }
    std::erase_if(mCalls, [](const auto& call) { return call->cancelled; });
}

// ---- Tasks
// ------------------------------------------------------------------------------------------------

TaskHandle World::StartTaskFor(Component& component, Task task) {
    // Runs the task up to its first wait before returning. An invalid or already finished task
    // gives an empty handle.
    if (!task.IsValid() || task.IsDone()) {
        return {};
    }
    if (component.mDestroyPending || !component.mOwner->ActiveInHierarchy()) {
        LogWarning("task not started: \"" + component.mOwner->Path() +
                   "\" is inactive or being destroyed");
        return {};
    }
    auto runner = std::make_shared<detail::TaskRunner>();
    runner->world = this;
    runner->owner = component.Id();
    runner->sequence = mNextTaskSeq++;
    runner->root = std::move(task);
    // Connected before the first resume, because the coroutine's code already runs inside
    // ResumeRunner below.
    runner->root.mHandle.promise().runner = runner.get();
    runner->leaf = runner->root.mHandle;
    // In the list before it first runs, so StopTasksOf can find it if the task's own code
    // deactivates or destroys the owner.
    mTasks.push_back(runner);
    // Counts list entries, not running tasks: it goes down only when RunTasks erases the entry. At
    // zero, StopTasksOf can skip its search.
    ++component.mTaskEntries;
    ResumeRunner(runner);
    return TaskHandle(runner);
}

void World::ResumeRunner(const std::shared_ptr<detail::TaskRunner>& runner) {
    // A wait condition may have ended its own task, for example by deactivating the owner, so the
    // runner is checked again here.
    if (runner->done || !runner->leaf) {
        return;
    }
    // While this is set, StopTasksOf only marks the runner as stopped. Ending it right there would
    // destroy a coroutine whose code is still on the call stack; it is finished below, once
    // control is back.
    runner->running = true;
    runner->wait = detail::TaskRunner::WaitKind::None;
    // Copied because the resumed code may change runner->leaf while it runs.
    std::coroutine_handle<> leaf = runner->leaf;
    leaf.resume();
    runner->running = false;
    if (runner->done || runner->stopped) {
        runner->Finish();
    }
}

void World::StopTasksOf(const Component& component) {
    if (component.mTaskEntries == 0) {
        return;
    }
    // By index with a copy: ending a task runs destructors that may start other tasks.
    for (std::size_t i = 0; i < mTasks.size(); ++i) {
        const std::shared_ptr<detail::TaskRunner> runner = mTasks[i];
        if (runner->owner == component.Id() && !runner->done) {
            if (runner->running) {
                runner->stopped = true;
            } else {
                runner->Finish();
            }
        }
    }
}

std::size_t World::RunningTaskCount() const {
    return static_cast<std::size_t>(std::count_if(
        mTasks.begin(), mTasks.end(), [](const auto& r) { return !r->done && !r->stopped; }));
}

void World::RunTasks(bool endOfFrame) {
    using Kind = detail::TaskRunner::WaitKind;
    // The tasks started so far, in start order; tasks started while this step runs join the
    // list behind them and wait for the next step. Runners leave the list only at its end.
    const std::size_t count = mTasks.size();
    const std::int64_t frame = mClock.FrameCount();
    // Lets the step skip the cleanup when no finished runner was met.
    bool anyDone = false;              // seen here; one that ends elsewhere is seen by a later step
    constexpr std::size_t kAhead = 4;  // runners fetched ahead: they lie all over the heap
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            __builtin_prefetch(mTasks[i + kAhead].get());
        }
        detail::TaskRunner& runner = *mTasks[i];
        if (runner.done || runner.stopped) {
            anyDone = anyDone || runner.done;
            continue;
        }
        // What the wait needs from this step, before the owner is looked at (most runners wait
        // for the other of the two task steps).
        const bool laterFrame = frame > runner.waitFrame;
        bool ready = false;
        switch (runner.wait) {
            case Kind::None:
                break;
            // A wait begun in frame 10 is ready in frame 11 at the earliest, so a task started in
            // OnUpdate does not go on in the same frame's task step.
            case Kind::NextFrame:
            case Kind::Condition:
                ready = !endOfFrame && laterFrame;
                break;
            case Kind::EndOfFrame:
                // A wait begun earlier in this frame ends with this frame; one begun inside the
                // end-of-frame step has to wait for the next, or a loop of such waits would never
                // let a frame pass.
                ready = endOfFrame && (laterFrame || !runner.waitInEndOfFrame);
                break;
            // Even a wait of zero seconds takes until the next frame.
            case Kind::GameTime:
                ready = !endOfFrame && laterFrame &&
                        mClock.GameTime() + kTimeEpsilon >= runner.waitUntil;
                break;
            case Kind::RealTime:
                ready = !endOfFrame && laterFrame &&
                        mClock.RealTime() + kTimeEpsilon >= runner.waitUntil;
                break;
        }
        if (!ready) {
            continue;
        }
        auto* owner = static_cast<Component*>(ObjectRegistry::Resolve(runner.owner));
        // The owner is gone, so nothing else would end this task.
        if (owner == nullptr) {
            runner.Finish();
            anyDone = true;
            continue;
        }
        // Not resumed any more; the destroy step ends it together with its owner.
        if (owner->mDestroyPending) {
            continue;
        }
        if (runner.wait == Kind::Condition) {
            try {
                // Evaluated last, after the cheap checks, because this is user code. An empty
                // condition counts as met.
                ready = !runner.condition || runner.condition();
            } catch (...) {
                LogError("task condition failed; the task ends");
                runner.Finish();
                anyDone = true;
                continue;
            }
        }
        if (ready) {
            // A copy: resuming may start tasks, which moves the list.
            const std::shared_ptr<detail::TaskRunner> resumed = mTasks[i];
            ResumeRunner(resumed);
            anyDone = anyDone || resumed->done;
        }
    }
    if (!anyDone) {
        return;
    }
    // Done in one go at the end so that the indices above stay valid. Each erased entry lowers the
    // counter that StartTaskFor raised, unless the owner no longer exists.
    std::erase_if(mTasks, [](const auto& r) {
        if (!r->done) {
            return false;
        }
        if (auto* owner = static_cast<Component*>(ObjectRegistry::Resolve(r->owner))) {
            --owner->mTaskEntries;
        }
        return true;
    });
}

// ---- Screen
// -------------------------------------------------------------------------------------------

void World::SetScreenPointResolver(ScreenPointResolver resolver) {
    // An empty resolver brings back the default mapping of ScreenPointOf.
    mScreenResolver = std::move(resolver);
}

std::optional<Vec2> World::ScreenPointOf(const GameObject& object) const {
    if (mScreenResolver) {
        return mScreenResolver(object);
    }
    // By default the scene origin is the middle of the screen, and y is flipped because screen y
    // grows downwards. On a 720 x 1280 screen, position (100, 200) gives (460, 440).
    const Vec3 p = object.Position();
    return Vec2{static_cast<float>(mScreenSize.width) * 0.5f + p.x,
                static_cast<float>(mScreenSize.height) * 0.5f - p.y};
}

// ---- Scenes
// -------------------------------------------------------------------------------------------

void World::LoadScene(std::string_view name, std::function<void(bool)> done) {
    // Outside a frame the scene is loaded and `done` called before this returns. Inside a frame
    // the load waits until the frame is over, since the running step still uses the objects.
    if (!mInFrame) {
        const bool loaded = LoadSceneInternal(std::string(name));
        if (done) {
            done(loaded);
        }
        return;
    }
    // The last request of a frame wins, but the callbacks of the earlier ones are kept and receive
    // the result of that one load.
    mPendingScene = std::string(name);
    if (done) {
        mPendingSceneCallbacks.push_back(std::move(done));
    }
}

bool World::LoadSceneNow(std::string_view name) {
    // Inside a frame the load is only queued, and the result says whether the scene's layout could
    // be found.
    if (mInFrame) {
        const bool exists = Resources::Default().LoadScene(name) != nullptr;
        LoadScene(name);
        return exists;
    }
    return LoadSceneInternal(std::string(name));
}

void World::RunPendingSceneLoad() {
    if (!mPendingScene) {
        return;
    }
    // The request and its callbacks are taken out before loading, so that new requests made
    // meanwhile are not mixed with this one. The reset is needed because moving the string out
    // leaves the optional set.
    const std::string name = std::move(*mPendingScene);
    mPendingScene.reset();
    auto callbacks = std::move(mPendingSceneCallbacks);
    mPendingSceneCallbacks.clear();
    const bool loaded = LoadSceneInternal(name);
    for (auto& callback : callbacks) {
        callback(loaded);
    }
}

bool World::LoadSceneInternal(const std::string& name) {
    // Looked up before anything is destroyed, so an unknown name leaves the current scene as it
    // is.
    std::shared_ptr<const Layout> layout = Resources::Default().LoadScene(name);
    if (layout == nullptr) {
        LogError("scene \"" + name + "\" not found in the resource roots");
        return false;
    }
    World* previous = gCurrent;
    gCurrent = this;
    // Persistent roots stay. The others are held by handles, since one root's OnDestroy may delete
    // another.
    std::vector<Handle<GameObject>> oldRoots;
    for (GameObject* root : mRoots) {
        if (!root->mPersistent) {
            oldRoots.emplace_back(root);
        }
    }
    for (const auto& root : oldRoots) {
        if (GameObject* object = root.Get()) {
            DestroyObjectNow(*object);
        }
    }
    mSceneName = name;
    // A reference may point to a node built later, so references are collected here and handed to
    // FinishBuild after all roots exist.
    std::vector<PendingRef> refs;
    std::vector<GameObject*> built;
    std::vector<GameObject*> roots;
    for (const LayoutNode& node : layout->roots) {
        if (GameObject* root = BuildNode(node, nullptr, layout->path, 0, nullptr, refs, built)) {
            roots.push_back(root);
        }
    }
    FinishBuild(refs, built, roots);
    gCurrent = previous;
    return true;
}

// ---- Application state --------------------------------------------------------------------------

void World::SetPaused(bool paused) {
    if (mPaused == paused) {
        return;
    }
    // Set before the callbacks, so they see the new state and a repeated call with the same value
    // from inside them does nothing.
    mPaused = paused;
    std::vector<Handle<Component>> snapshot;
    CollectHierarchy(snapshot);
    for (const auto& handle : snapshot) {
        Component* component = handle.Get();
        if (component != nullptr && component->mEnableDelivered && !component->mDestroyPending) {
            Guarded(*component, "OnPause", [&] { component->OnPause(paused); });
        }
    }
}

// Delivers OnQuit at most once per world. Unlike SetPaused this also walks inactive objects and
// disabled components; what counts is that OnCreate was delivered.
void World::Quit() {
    if (mQuitDelivered) {
        return;
    }
    mQuitDelivered = true;
    std::vector<Handle<Component>> all;
    std::vector<GameObject*> stack(mRoots.rbegin(), mRoots.rend());
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        for (const auto& component : object->mComponents) {
            all.emplace_back(component.get());
        }
        stack.insert(stack.end(), object->mChildren.rbegin(), object->mChildren.rend());
    }
    for (const auto& handle : all) {
        Component* component = handle.Get();
        if (component != nullptr && component->mCreated && !component->mQuitDelivered) {
            // Marked before the call, so the component does not get a second OnQuit.
            component->mQuitDelivered = true;
            Guarded(*component, "OnQuit", [&] { component->OnQuit(); });
        }
    }
}

// Only passes a request to the current world, so the caller's code runs on; without a world it
// does nothing.
void Application::Quit() {
    if (World* world = World::CurrentOrNull()) {
        world->RequestQuit();
    }
}

bool Application::IsPaused() {
    World* world = World::CurrentOrNull();
    return world != nullptr && world->IsPaused();
}

// Without a world this falls back to a fixed portrait size, so callers always get usable numbers.
SizeI Application::ScreenSize() {
    World* world = World::CurrentOrNull();
    return world != nullptr ? world->ScreenSize() : SizeI{720, 1280};
}

}  // namespace engine
