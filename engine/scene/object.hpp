#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Component;
class GameObject;
class TypeInfo;
namespace detail {
void AttachComponent(GameObject& owner, std::unique_ptr<Component> component, const TypeInfo& type);
}  // namespace detail

// Identity of a live scene object or component: a slot index and the slot's generation. A
// destroyed object's id never resolves again, even when its slot is reused.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 = no object

    bool IsNull() const { return generation == 0; }
    friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

// Base of GameObject and Component: registers itself so that handles can tell whether it is
// still alive. Not copyable, not movable.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return mId; }
    // True after Destroy() was called on it (or on an ancestor object); it is removed at the end
    // of the frame and receives no further per-frame callbacks.
    bool IsDestroyPending() const { return mDestroyPending; }

  protected:
    Object();

  private:
    friend class World;
    friend class GameObject;
    friend class Component;
    friend void detail::AttachComponent(GameObject&, std::unique_ptr<Component>, const TypeInfo&);
    ObjectId mId;
    bool mDestroyPending = false;
};

// The process-wide table of live objects behind handles. Main thread only.
class ObjectRegistry {
  public:
    static Object* Resolve(ObjectId id);
    static std::size_t LiveCount();

  private:
    friend class Object;
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
};

// A weak, generation-checked reference to a GameObject or Component: it reads as null once the
// object has been destroyed (at the end of the frame of its Destroy), never dangles. Main thread
// only. Comparison is by identity.
template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : mId(object != nullptr ? object->Id() : ObjectId{}) {}
    Handle(T& object) : mId(object.Id()) {}
    template <typename U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>) Handle(const Handle<U>& other)
        : Handle(other.Get()) {}

    T* Get() const {
        Object* object = ObjectRegistry::Resolve(mId);
        return object != nullptr ? static_cast<T*>(object) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return mId; }
    void Reset() { mId = {}; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.mId == b.mId; }

  private:
    ObjectId mId;
};

}  // namespace engine
