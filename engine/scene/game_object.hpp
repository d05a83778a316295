#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {

class World;

namespace detail {
// Components counted per frame step: those not started yet, and those with an update and with a
// late-update callback (see FrameCallback).
struct FrameComponentCount {
    std::uint32_t unstarted = 0;
    std::uint32_t update = 0;
    std::uint32_t lateUpdate = 0;

    // What one component of `type` counts.
    static FrameComponentCount Of(const TypeInfo& type, bool started) {
        return {started ? 0u : 1u, type.HasFrameCallback(FrameCallback::Update) ? 1u : 0u,
                type.HasFrameCallback(FrameCallback::LateUpdate) ? 1u : 0u};
    }
    std::uint32_t For(FrameCallback step) const {
        switch (step) {
            case FrameCallback::Start:
                return unstarted;
            case FrameCallback::LateUpdate:
                return lateUpdate;
            default:
                return update;
        }
    }
    bool IsZero() const { return unstarted == 0 && update == 0 && lateUpdate == 0; }
    void Add(const FrameComponentCount& other, bool remove) {
        unstarted = remove ? unstarted - other.unstarted : unstarted + other.unstarted;
        update = remove ? update - other.update : update + other.update;
        lateUpdate = remove ? lateUpdate - other.lateUpdate : lateUpdate + other.lateUpdate;
    }
};
}  // namespace detail

// A node of the scene: a name, a parent and ordered children, an own active flag, a local
// position and scale relative to the parent (no rotation; negative scale allowed) and attached
// components. Objects are created by a World (World::CreateObject, GameObject::Create, layout
// instancing) and owned by it; hold them by Handle<GameObject> when they may be destroyed.
//
// Transforms: world position = parent's world position + parent's world scale * local
// position; world scale = parent's world scale * local scale (component-wise).
class GameObject : public Object {
  public:
    // Creates an object in the current world, under `parent` (a root when null) at local position
    // 0 and scale 1.
    static GameObject& Create(std::string name, GameObject* parent = nullptr);

    // The first ACTIVE object of the current world named `nameOrPath` (no '/'), or at the scene
    // path "Root/Child/Grandchild" (a leading '/' is allowed); null when none (or no world).
    static GameObject* Find(std::string_view nameOrPath);

    ~GameObject() override;

    World& GetWorld() const { return *mWorld; }

    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    // The scene path from the root, e.g. "UI Root/RootDialog/Dialog".
    std::string Path() const;

    // ---- Hierarchy
    // -------------------------------------------------------------------------------
    GameObject* Parent() const { return mParent; }
    // Moves the object under `parent` (a root when null) as its last child. With
    // keepWorldTransform the world position and scale stay, else the local ones. Refused (false)
    // when `parent` is this object or one of its descendants, or lives in another world.
    bool SetParent(GameObject* parent, bool keepWorldTransform = true);

    std::size_t ChildCount() const { return mChildren.size(); }
    GameObject* Child(std::size_t index) const;
    const std::vector<GameObject*>& Children() const { return mChildren; }
    // Index among the parent's children (or among the world's roots).
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);  // clamped to the last position
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // The descendant at the relative path "Child/Grandchild" (names joined by '/', active or
    // not); "" is this object. Null when a segment is missing.
    GameObject* FindChild(std::string_view path) const;
    bool IsChildOf(const GameObject& ancestor) const;  // true also for the object itself
    GameObject& Root();

    // ---- Activity
    // ----------------------------------------------------------------------------------
    bool ActiveSelf() const { return mActiveSelf; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // ---- Render layer
    // ---------------------------------------------------------------------------------------
    // An integer layer of this object alone (default 0); children keep their own.
    int Layer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }

    // ---- Transform
    // ----------------------------------------------------------------------------------
    Vec3 LocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vec3 position) { mLocalPosition = position; }
    Vec3 LocalScale() const { return mLocalScale; }
    void SetLocalScale(Vec3 scale) { mLocalScale = scale; }
    Vec3 Position() const;  // world position
    // Sets the world position (a zero parent scale axis keeps that local coordinate).
    void SetPosition(Vec3 position);
    Vec3 WorldScale() const;

    // ---- Components
    // ------------------------------------------------------------------------------------ Adds a
    // new component of type T, constructed with `args`, and runs OnCreate/OnEnable at once when the
    // object is active in the hierarchy.
    template <RegisteredComponent T, typename... Args>
    T& AddComponent(Args&&... args);
    // Adds a component by registered type name; null (and an error in the log) when the type is
    // unknown or abstract.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponent(const TypeInfo& type);

    // The first component that is a T (or derived), in attach order; null when none.
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // The first component registered under `typeName` (or a type derived from it).
    Component* GetComponent(std::string_view typeName) const;

    // Searches this object and its descendants in hierarchy order (depth first, children in
    // order); inactive objects only with includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const;
    // The first T on the descendant at `path` (see FindChild); null when either is missing.
    template <typename T>
    T* FindChildComponent(std::string_view path) const;

    std::size_t ComponentCount() const { return mComponents.size(); }
    Component* ComponentAt(std::size_t index) const;

    // ---- Life
    // ----------------------------------------------------------------------------------------------
    // Destroys the object with its subtree at the end of the frame.
    void Destroy();
    // Keeps this root object (made a root when it has a parent) alive across scene loads.
    void SurviveSceneLoads();
    bool SurvivesSceneLoads() const;

  private:
    friend class World;
    friend class Component;
    friend void detail::AttachComponent(GameObject&, std::unique_ptr<Component>, const TypeInfo&);
    GameObject(World& world, std::string name);

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    World* mWorld;
    std::size_t mWorldIndex = 0;  // slot in the world's object list
    std::string mName;
    GameObject* mParent = nullptr;
    std::vector<GameObject*> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
    Vec3 mLocalPosition;
    Vec3 mLocalScale = Vec3::One();
    bool mActiveSelf = true;
    int mLayer = 0;
    bool mPersistent = false;
    bool mBuilding = false;  // inside layout instancing: no callbacks yet
    // The components each frame step visits, on this object alone and on it and its
    // descendants: a step passes over objects and subtrees without any.
    detail::FrameComponentCount mOwnFrameComponents;
    detail::FrameComponentCount mFrameComponents;
    // The components of the update steps on this object and its active descendants, in
    // hierarchy order, each pointer tagged with the steps it takes part in (see World): kept
    // until something below changes.
    std::vector<std::uintptr_t> mFrameList;
    bool mFrameListDirty = true;
};

// ---- Template definitions ----------------------------------------------------------------------

template <RegisteredComponent T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    const TypeInfo& type = TypeRegistry::Instance().Register<T>();
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    detail::AttachComponent(*this, std::move(component), type);
    return result;
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            return typed;
        }
    }
    return nullptr;
}

template <typename T>
T* GameObject::FindChildComponent(std::string_view path) const {
    const GameObject* child = FindChild(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            result.push_back(typed);
        }
    }
    return result;
}

template <typename T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
    if (!includeInactive && !ActiveInHierarchy()) {
        return;
    }
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            out.push_back(typed);
            if (firstOnly) {
                return;
            }
        }
    }
    for (const GameObject* child : mChildren) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) {
            return;
        }
    }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, false);
    return found;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* object = this; object != nullptr; object = object->mParent) {
        if (T* found = object->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return mOwner->GetComponent<T>();
}

template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return mOwner->GetComponentInChildren<T>(includeInactive);
}

template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return mOwner->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
