/*
 * Keeps the object tree and derives paths, world transforms and effective activity from it by
 * walking up the parents, so none of these is cached here. An object is listed in its parent's
 * mChildren or, without a parent, in the world's mRoots, and the two must agree with mParent.
 * Changes to the tree, the active flag or the components are reported through FrameListsChanged,
 * and callbacks follow from a refresh by the world unless the object is still being built. Destroy
 * only marks and queues.
 */
#include "engine/scene/game_object.hpp"

#include <algorithm>
#include <string>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

// Splits "a/b/c" at '/', calling visit(segment) until it returns false.
template <typename Visit>
bool ForEachSegment(std::string_view path, Visit&& visit) {
    // Empty segments are visited as well: "a//b" gives "a", "" and "b", and a trailing slash gives
    // a last "". Without a slash, find returns npos and substr takes all that is left.
    while (true) {
        const std::size_t slash = path.find('/');
        if (!visit(path.substr(0, slash))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

GameObject::GameObject(World& world, std::string name) : mWorld(&world), mName(std::move(name)) {}

GameObject::~GameObject() {
    // Components go first, in reverse attach order; the world already ran their callbacks.
    while (!mComponents.empty()) {
        // Popping one by one fixes the order, which the vector's own destructor does not promise.
        // It also happens while the object's other members are still alive.
        mComponents.pop_back();
    }
}

GameObject& GameObject::Create(std::string name, GameObject* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World* world = World::CurrentOrNull();
    return world != nullptr ? world->FindObject(nameOrPath) : nullptr;
}

std::string GameObject::Path() const {
    std::string path = mName;
    // Built from the leaf upwards: for c under b under a the text grows from "c" to "b/c" to
    // "a/b/c".
    for (const GameObject* p = mParent; p != nullptr; p = p->mParent) {
        path = p->mName + "/" + path;
    }
    return path;
}

bool GameObject::SetParent(GameObject* parent, bool keepWorldTransform) {
    if (parent == mParent) {
        // Setting the same parent again moves a child behind its siblings, while a root keeps its
        // place.
        if (parent != nullptr) {
            SetAsLastSibling();
        }
        return true;
    }
    // IsChildOf counts the object itself, so this one test refuses both self-parenting and cycles,
    // either of which would make the upward walks endless.
    if (parent != nullptr && (parent->mWorld != mWorld || parent->IsChildOf(*this))) {
        LogError("cannot move \"" + Path() + "\" under \"" + parent->Path() +
                 "\": it is the object itself, one of its descendants or in another world");
        return false;
    }
    // World values and activity are computed through mParent, so they must be read before the
    // object is detached.
    const Vec3 worldPosition = Position();
    const Vec3 worldScale = WorldScale();
    const bool wasActive = ActiveInHierarchy();
    mWorld->DetachFromParent(*this);
    mParent = parent;
    if (parent != nullptr) {
        parent->mChildren.push_back(this);
        // mFrameComponents covers the moved subtree, so the new parent takes over the counts of
        // the descendants too.
        World::AddFrameComponents(parent, mFrameComponents);
    } else {
        mWorld->mRoots.push_back(this);
    }
    mWorld->FrameListsChanged(parent, mFrameComponents);
    if (keepWorldTransform) {
        // The local scale is solved per axis from the new parent: world scale 6 under a parent
        // scale of 2 gives 3. An axis where the parent's scale is 0 has no solution and keeps its
        // local value.
        const Vec3 parentScale = parent != nullptr ? parent->WorldScale() : Vec3::One();
        auto divide = [](float value, float by, float fallback) {
            return by != 0.0f ? value / by : fallback;
        };
        mLocalScale = {divide(worldScale.x, parentScale.x, mLocalScale.x),
                       divide(worldScale.y, parentScale.y, mLocalScale.y),
                       divide(worldScale.z, parentScale.z, mLocalScale.z)};
        SetPosition(worldPosition);
    }
    // Moving between two active parents, or two inactive ones, changes nothing for the components,
    // so no lifecycle refresh is needed.
    if (wasActive != ActiveInHierarchy() && !mBuilding) {
        mWorld->RefreshLifecycle(*this);
    }
    return true;
}

GameObject* GameObject::Child(std::size_t index) const {
    return index < mChildren.size() ? mChildren[index] : nullptr;
}

std::size_t GameObject::SiblingIndex() const {
    const auto& siblings = mParent != nullptr ? mParent->mChildren : mWorld->mRoots;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return static_cast<std::size_t>(it - siblings.begin());
}

void GameObject::SetSiblingIndex(std::size_t index) {
    auto& siblings = mParent != nullptr ? mParent->mChildren : mWorld->mRoots;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) {
        return;
    }
    siblings.erase(it);
    mWorld->FrameListsChanged(mParent, mFrameComponents);
    // The index counts positions after the removal: moving A to 2 in A, B, C, D gives B, C, A, D.
    // Clamping here also lets SetAsLastSibling pass the full size, 4 in this case, which becomes
    // 3, the end of the shortened list.
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void GameObject::SetAsLastSibling() {
    const auto& siblings = mParent != nullptr ? mParent->mChildren : mWorld->mRoots;
    SetSiblingIndex(siblings.size());
}

// Descends one level per segment and takes the first child of that name, active or not. It never
// backtracks: with two children "a" of which only the second has a "b", "a/b" is not found. An
// empty path gives the object itself.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    if (path.empty()) {
        return const_cast<GameObject*>(current);
    }
    const bool found = ForEachSegment(path, [&](std::string_view segment) {
        const GameObject* next = nullptr;
        for (const GameObject* child : current->mChildren) {
            if (child->mName == segment) {
                next = child;
                break;
            }
        }
        // This may become null, but returning false ends the walk before the next segment could
        // read it.
        current = next;
        return next != nullptr;
    });
    return found ? const_cast<GameObject*>(current) : nullptr;
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o != nullptr; o = o->mParent) {
        if (o == &ancestor) {
            return true;
        }
    }
    return false;
}

GameObject& GameObject::Root() {
    GameObject* o = this;
    while (o->mParent != nullptr) {
        o = o->mParent;
    }
    return *o;
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->mParent) {
        if (!o->mActiveSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (mActiveSelf == active) {
        return;
    }
    mActiveSelf = active;
    mWorld->FrameListsChanged(mParent, mFrameComponents);
    if (!mBuilding) {
        mWorld->RefreshLifecycle(*this);
    }
}

Vec3 GameObject::Position() const {
    if (mParent == nullptr) {
        return mLocalPosition;
    }
    // Along an axis, a parent at 10 with world scale 2 and a local position of 3 give 16. The
    // recursion computes a world scale at each level, so the cost grows faster than the depth.
    return mParent->Position() + Vec3::Scale(mParent->WorldScale(), mLocalPosition);
}

void GameObject::SetPosition(Vec3 position) {
    if (mParent == nullptr) {
        mLocalPosition = position;
        return;
    }
    const Vec3 origin = mParent->Position();
    const Vec3 scale = mParent->WorldScale();
    // Inverts Position: a target of 16 with the parent at 10 and scale 2 gives (16 - 10) / 2 = 3.
    // On an axis scaled to 0 every local value lands on the parent's position, so the old one
    // stays.
    auto solve = [](float value, float base, float by, float fallback) {
        return by != 0.0f ? (value - base) / by : fallback;
    };
    mLocalPosition = {solve(position.x, origin.x, scale.x, mLocalPosition.x),
                      solve(position.y, origin.y, scale.y, mLocalPosition.y),
                      solve(position.z, origin.z, scale.z, mLocalPosition.z)};
}

Vec3 GameObject::WorldScale() const {
    Vec3 scale = mLocalScale;
    for (const GameObject* p = mParent; p != nullptr; p = p->mParent) {
        scale = Vec3::Scale(p->mLocalScale, scale);
    }
    return scale;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (type == nullptr) {
        LogError("unknown component type \"" + std::string(typeName) + "\" for \"" + Path() + "\"");
        return nullptr;
    }
    return AddComponent(*type);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> component = type.Create();
    if (component == nullptr) {
        LogError("component type \"" + type.Name() +
                 "\" cannot be created (abstract or without "
                 "a default constructor)");
        return nullptr;
    }
    Component* raw = component.get();
    detail::AttachComponent(*this, std::move(component), type);
    return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (type == nullptr) {
        // An unregistered name is a quiet miss here, whereas AddComponent logs it.
        return nullptr;
    }
    // The search follows attach order, so the first match wins when several fit.
    for (const auto& component : mComponents) {
        if (component->Type().IsA(*type)) {
            return component.get();
        }
    }
    return nullptr;
}

Component* GameObject::ComponentAt(std::size_t index) const {
    return index < mComponents.size() ? mComponents[index].get() : nullptr;
}

void GameObject::Destroy() {
    if (mDestroyPending) {
        return;
    }
    // The whole subtree is marked so that none of it gets further per-frame callbacks.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->mDestroyPending = true;
        for (auto& component : o->mComponents) {
            component->mDestroyPending = true;
        }
        stack.insert(stack.end(), o->mChildren.begin(), o->mChildren.end());
    }
    // Only the top of the subtree is queued; its descendants carry just the mark, so a later
    // Destroy on one of them returns early. A descendant destroyed before this call already has
    // its own entry.
    mWorld->mPendingObjectDestroys.push_back(Handle<GameObject>(this));
}

void GameObject::SurviveSceneLoads() {
    if (mParent != nullptr) {
        // Survival is read from the root alone, so the object must become a root before its flag
        // can count. It keeps its place and size in the world where the parent scales allow it.
        SetParent(nullptr, true);
    }
    mPersistent = true;
}

bool GameObject::SurvivesSceneLoads() const {
    const GameObject* o = this;
    while (o->mParent != nullptr) {
        o = o->mParent;
    }
    // Descendants follow their root, and an object's own flag is ignored while it sits under a
    // parent.
    return o->mPersistent;
}

namespace detail {

void AttachComponent(GameObject& owner, std::unique_ptr<Component> component,
                     const TypeInfo& type) {
    Component& added = *component;
    // Owner and type come first because the refresh below and the component's own methods rely on
    // both.
    added.mOwner = &owner;
    added.mType = &type;
    // A component added to an object already waiting for destruction shares its fate and is marked
    // like the others.
    if (owner.IsDestroyPending()) {
        added.mDestroyPending = true;
    }
    // Ownership moves into the list, but the component stays at the same address, so `added`
    // remains valid.
    owner.mComponents.push_back(std::move(component));
    const auto count = FrameComponentCount::Of(type, false);
    owner.GetWorld().FrameListsChanged(&owner, count);
    // The new component counts twice: among the owner's own components and, through
    // AddFrameComponents, in the totals that SetParent carries along with a subtree.
    owner.mOwnFrameComponents.Add(count, false);
    World::AddFrameComponents(&owner, count);
    if (!owner.mBuilding) {
        // This comes last since it can run callbacks such as OnCreate at once, and they must find
        // the component listed and counted.
        owner.GetWorld().RefreshComponent(added);
    }
}

}  // namespace detail

}  // namespace engine
