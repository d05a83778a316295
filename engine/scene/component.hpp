#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {

class GameObject;
class World;
class Component;

namespace detail {
void AttachComponent(GameObject& owner, std::unique_ptr<Component> component, const TypeInfo& type);
}  // namespace detail

// A behaviour attached to a GameObject. Derive from it, give the class a registered type name
// (see TypeBuilder) and override the callbacks you need. Components are created only through
// GameObject::AddComponent (or layout files) and owned by their object.
//
// Callbacks (all on the main thread; see world.hpp for the order within a frame):
// - OnCreate: once, the first time the object is active in the hierarchy after the component
//   was added (at once when it is added to an active object; after all fields of a layout were
//   set when it comes from a layout file).
// - OnEnable / OnDisable: when the component starts / stops being enabled on an object active in
//   the hierarchy (OnEnable follows OnCreate; OnDisable also runs before OnDestroy).
// - OnStart: once, in the start step of the first frame in which it is enabled and active, before
//   its first OnUpdate.
// - OnUpdate / OnLateUpdate: every frame while enabled and active (after OnStart).
// - OnPause(true / false): the application goes to the background / comes back (enabled and
//   active components).
// - OnQuit: the application quits normally (every created component, active or not).
// - OnDestroy: when it is removed, at the end of the frame of Destroy (only when OnCreate ran).
//
// A component whose object (or itself) is waiting for destruction gets no further callbacks
// except OnDisable/OnDestroy.
class Component : public Object {
  public:
    ~Component() override;

    GameObject& Owner() const { return *mOwner; }
    World& GetWorld() const;
    const TypeInfo& Type() const { return *mType; }
    // The owner's name.
    const std::string& Name() const;

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled, and the owner is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return mStarted; }

    // Destroys this component at the end of the frame.
    void Destroy();

    // ---- Calling methods by name (the type's registered methods) -----------------------------
    // Calls the registered method `name` with `argument` (ignored by methods without parameter).
    // False (and an error in the log) when the type has no such method.
    bool CallMethod(std::string_view name, GameObject* argument = nullptr);

    // ---- Delayed calls by method name, on game time ---------------------------------------------
    // They still run while the object is inactive or the component disabled; they end with the
    // component. Several calls (of the same or other names) may be pending at once. Each
    // returns false (and logs) when the method is not registered or takes an argument.
    //
    // Calls `method` once, `delaySeconds` of game time from now (0: in this or the next frame's
    // delayed-call step).
    bool CallLater(std::string_view method, float delaySeconds);
    // Calls `method` after `delaySeconds`, then every `intervalSeconds` (must be > 0) until
    // cancelled. At most one run per call per frame (a long frame catches up one run per frame).
    bool CallRepeating(std::string_view method, float delaySeconds, float intervalSeconds);
    // Cancels every pending call of `method` of this component.
    void CancelCall(std::string_view method);
    // Cancels every pending call of this component.
    void CancelAllCalls();
    bool IsCallPending(std::string_view method) const;
    bool IsAnyCallPending() const;

    // ---- Resumable per-frame tasks
    // ------------------------------------------------------------------ Starts `task`, running it
    // at once up to its first wait. Refused (an empty handle and a warning) while the object is
    // inactive in the hierarchy or waiting for destruction.
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& task);
    void StopAllTasks();
    // Tasks of this component still running.
    std::size_t RunningTaskCount() const;

    // ---- Shortcuts to the owner
    // ------------------------------------------------------------------------
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  protected:
    Component() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnPause(bool paused) { (void)paused; }
    virtual void OnQuit() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class World;
    friend void detail::AttachComponent(GameObject&, std::unique_ptr<Component>, const TypeInfo&);
    template <typename T>
    friend constexpr std::uint8_t detail::FrameCallbacksOf();

    GameObject* mOwner = nullptr;
    const TypeInfo* mType = nullptr;
    bool mEnabled = true;
    bool mCreated = false;          // OnCreate ran
    bool mEnableDelivered = false;  // OnEnable ran without a later OnDisable
    bool mStarted = false;          // OnStart ran
    bool mQuitDelivered = false;
    std::uint32_t mTaskEntries = 0;  // runners of this component in the world's task list
};

namespace detail {

// A type keeps Component's empty callback exactly when the name found in it is Component's own
// (as a friend of Component this probe may name it through T). An override it may not name
// (private, protected) counts as one, so a callback is never left out by mistake.
template <typename T>
constexpr std::uint8_t FrameCallbacksOf() {
    using Callback = void (Component::*)();
    std::uint8_t callbacks = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::OnStart), Callback>; }) {
        callbacks |= static_cast<std::uint8_t>(FrameCallback::Start);
    }
    if constexpr (!requires { requires std::is_same_v<decltype(&T::OnUpdate), Callback>; }) {
        callbacks |= static_cast<std::uint8_t>(FrameCallback::Update);
    }
    if constexpr (!requires { requires std::is_same_v<decltype(&T::OnLateUpdate), Callback>; }) {
        callbacks |= static_cast<std::uint8_t>(FrameCallback::LateUpdate);
    }
    return callbacks;
}

}  // namespace detail

template <typename U>
nlohmann::json FieldTraits<
    Handle<U>, std::enable_if_t<!std::is_same_v<U, GameObject> &&
                                std::is_base_of_v<Component, U>>>::ToJson(const Handle<U>& v,
                                                                          const FieldContext& c) {
    const U* component = v.Get();
    return component != nullptr ? nlohmann::json(detail::ReferencePath(c, &component->Owner()))
                                : nlohmann::json(nullptr);
}

}  // namespace engine

// The templates above need the complete GameObject.
#include "engine/scene/game_object.hpp"
