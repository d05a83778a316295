#pragma once

#include <string>

#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/scene/world.hpp"

namespace pallamore {

namespace detail {

// The rules both singleton bases share, per T: one registered instance, found in the scene or
// created on first use on an object named "<registered type name>(Singleton)" that survives scene
// loads; the first instance registers itself on creation and later ones do not; the quit step
// clears the registration. Handles are generation-checked, so a destroyed instance reads as none
// and the next getter finds or creates a fresh one. Main thread only.
template <typename T>
class SingletonState {
  public:
    // The registered instance, or null.
    static T* Registered() { return mInstance.Get(); }
    static bool IsAlive() { return mIsAlive; }

    // The name of the object a getter creates.
    static std::string ObjectNameFor() {
        return engine::TypeRegistry::Instance().Register<T>().Name() + "(Singleton)";
    }

    // Steps 1 to 3 of the getter; `created` tells whether a new object was made.
    static T& FindOrCreate(bool& created) {
        created = false;
        if (T* registered = mInstance.Get();
            registered != nullptr && !registered->IsDestroyPending()) {
            return *registered;
        }
        if (engine::World* world = engine::World::CurrentOrNull()) {
            for (T* found : world->FindObjectsOfType<T>()) {
                if (!found->IsDestroyPending()) {
                    // Found in the scene: registered, not marked alive, not kept across loads.
                    mInstance = found;
                    return *found;
                }
            }
        }
        engine::GameObject& object = engine::GameObject::Create(ObjectNameFor());
        T& component = object.AddComponent<T>();  // T's own creation step runs here
        mInstance = &component;
        object.SurviveSceneLoads();
        mIsAlive = true;
        created = true;
        return component;
    }

    // The base's creation step: the first component of T registers itself.
    static void RegisterIfNone(T& component) {
        T* registered = mInstance.Get();
        if (registered == nullptr || registered->IsDestroyPending()) {
            mInstance = &component;
            mIsAlive = true;
        }
    }

    // The base's quit step.
    static void Clear() {
        mInstance.Reset();
        mIsAlive = false;
    }

  private:
    static inline engine::Handle<T> mInstance;
    static inline bool mIsAlive = false;
};

}  // namespace detail

// Scene-singleton base of the in-house library's facades. T derives from KobalSingleton<T> and
// declares its registered type name (e.g. "KobalGameLib.KobalGameWebLog"). A T that overrides
// OnCreate or OnQuit replaces the base's step (then only the getter registers it).
template <typename T>
class KobalSingleton : public engine::Component {
  public:
    // The instance of T: the registered one, else the first in the scene, else a new object
    // "<type name>(Singleton)" that survives scene loads.
    static T& Instance() {
        bool created = false;
        return detail::SingletonState<T>::FindOrCreate(created);
    }
    // The registered instance without creating one (null when none).
    static T* RegisteredInstance() { return detail::SingletonState<T>::Registered(); }
    static bool IsAlive() { return detail::SingletonState<T>::IsAlive(); }

  protected:
    void OnCreate() override { detail::SingletonState<T>::RegisterIfNone(static_cast<T&>(*this)); }
    void OnQuit() override { detail::SingletonState<T>::Clear(); }

    // The name of the object this component sits on (what native replies address).
    const std::string& ObjectName() const { return Owner().Name(); }
    engine::Handle<T> SelfHandle() { return engine::Handle<T>(static_cast<T*>(this)); }
};

// Scene-singleton base of the game's process-wide managers; as KobalSingleton, and the getter
// calls the virtual Init() once on an instance it has just created (never on one it found).
template <typename T>
class ComponentSingleton : public engine::Component {
  public:
    static T& Instance() {
        bool created = false;
        T& instance = detail::SingletonState<T>::FindOrCreate(created);
        if (created) {
            static_cast<ComponentSingleton&>(instance).Init();
        }
        return instance;
    }
    static T* RegisteredInstance() { return detail::SingletonState<T>::Registered(); }
    static bool IsAlive() { return detail::SingletonState<T>::IsAlive(); }

    virtual void Init() {}

  protected:
    void OnCreate() override { detail::SingletonState<T>::RegisterIfNone(static_cast<T&>(*this)); }
    void OnQuit() override { detail::SingletonState<T>::Clear(); }

    const std::string& ObjectName() const { return Owner().Name(); }
    engine::Handle<T> SelfHandle() { return engine::Handle<T>(static_cast<T*>(this)); }
};

}  // namespace pallamore
