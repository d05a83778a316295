#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {

class Component;
class GameObject;

// ---- Methods callable by name ------------------------------------------------------------------

enum class MethodAccess { Public, NonPublic };
// What the method takes: nothing, one scene object (for button handlers: the pressed button), or
// a scene object and a base object (for press handlers: the pressed object and the binder's).
enum class MethodParam { None, GameObject, GameObjectAndObject };

struct MethodInfo {
    std::string name;
    MethodParam param = MethodParam::None;
    MethodAccess access = MethodAccess::Public;
    // Calls the method on `target` (which is of the registering type or derived from it). For a
    // method without parameter `argument` is ignored.
    std::function<void(Component& target, GameObject* argument)> invoke;
    // GameObjectAndObject methods only: calls with both arguments (`invoke` passes `argument`
    // and null).
    std::function<void(Component& target, GameObject* first, Object* second)> invokeWithObjects;
};

// How a button click binds to a handler named by text: the handler receives the pressed button's
// object only when it is NON-public and takes exactly one scene object; a public handler (or any
// handler without that parameter) is called without argument (a public scene-object handler then
// receives null).
struct ButtonBinding {
    const MethodInfo* method = nullptr;
    bool passesButtonObject = false;
    explicit operator bool() const { return method != nullptr; }
};

// ---- Fields settable from layout files ----------------------------------------------------------

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Color,
    Vec2,
    Vec3,
    StringList,
    IntList,
    FloatList,
    ObjectRef,     // a scene object by path (resolved after the whole layout is built)
    ComponentRef,  // a component of a scene object by path
    Custom,
};

// Context of one field assignment while a layout is instanced.
struct FieldContext {
    // Root of the instance being built: references are paths relative to it ("Bg/Txt"; "" or
    // "." is the root itself); a path starting with '/' is a scene path from a root object.
    GameObject* root = nullptr;
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Custom;
    // Assigns the JSON value; false with a reason in `error` when the value does not fit.
    std::function<bool(Component& target, const nlohmann::json& value, const FieldContext& context,
                       std::string& error)>
        set;
    // Reads the field back as JSON (used when cloning live objects); may be empty.
    std::function<nlohmann::json(const Component& target, const FieldContext& context)> get;

    bool IsReference() const {
        return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef;
    }
};

// ---- Type information
// ----------------------------------------------------------------------------

// The per-frame callbacks a component type has its own code for (see
// TypeInfo::HasFrameCallback): the frame's steps pass over components whose type keeps the
// empty default.
enum class FrameCallback : std::uint8_t { Start = 1, Update = 2, LateUpdate = 4 };

namespace detail {
// Which per-frame callbacks T overrides, as FrameCallback bits (defined in component.hpp).
template <typename T>
constexpr std::uint8_t FrameCallbacksOf();
}  // namespace detail

class TypeInfo {
  public:
    // The registered type name used in layout files and for singleton object names, e.g.
    // "KobalGameLib.KobalGameWebLog" or "engine.RectDrawable".
    const std::string& Name() const { return mName; }
    std::type_index Type() const { return mType; }
    const TypeInfo* Base() const { return mBase; }

    // This type or one of its registered bases.
    bool IsA(const TypeInfo& other) const;

    // Finds a method by exact name on this type, then on its bases.
    const MethodInfo* FindMethod(std::string_view name) const;
    // Finds a field by exact name on this type, then on its bases.
    const FieldInfo* FindField(std::string_view name) const;
    // All fields, bases first, in registration order.
    std::vector<const FieldInfo*> Fields() const;
    // Own methods (without the bases'), in registration order.
    const std::vector<MethodInfo>& OwnMethods() const { return mMethods; }

    // The button binding rule (see ButtonBinding); empty when no method has that name.
    ButtonBinding BindButton(std::string_view methodName) const;

    // False only when the type keeps Component's empty callback (it cannot tell a type whose
    // override it cannot see from one that has none: such a type is called).
    bool HasFrameCallback(FrameCallback callback) const {
        return (mFrameCallbacks & static_cast<std::uint8_t>(callback)) != 0;
    }

    bool CanCreate() const { return static_cast<bool>(mFactory); }
    // A new, unattached component of this type (empty for abstract types).
    std::unique_ptr<Component> Create() const;

  private:
    template <typename T>
    friend class TypeBuilder;
    friend class TypeRegistry;
    TypeInfo(std::string name, std::type_index type) : mName(std::move(name)), mType(type) {}

    std::string mName;
    std::type_index mType;
    const TypeInfo* mBase = nullptr;
    std::function<std::unique_ptr<Component>()> mFactory;
    std::uint8_t mFrameCallbacks = 0xFF;
    std::vector<MethodInfo> mMethods;
    std::vector<FieldInfo> mFields;
};

namespace detail {
// Helpers implemented in type_registry.cpp (they need the complete scene types).
GameObject* ResolveReference(const FieldContext& context, std::string_view path);
// A reference field's JSON: null gives true with `found` null; a path that finds an object gives
// true with it; anything else gives false with the reason in `error`.
bool ResolveReferenceJson(const nlohmann::json& value, const FieldContext& context,
                          GameObject*& found, std::string& error);
std::string ReferencePath(const FieldContext& context, const GameObject* object);
bool ColorFromJson(const nlohmann::json& value, Color& out, std::string& error);
nlohmann::json ColorToJson(Color color);
Component* FindComponentOfType(GameObject& object, const std::type_info& type,
                               Component* (*cast)(Component*));
}  // namespace detail

// Conversion of a member type from and to layout JSON. Specialised below for the supported kinds;
// an unsupported member type fails to compile (register it with TypeBuilder::CustomField).
template <typename M, typename Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kKind = FieldKind::Bool;
    static bool FromJson(const nlohmann::json& j, bool& out, const FieldContext&, std::string& e) {
        if (j.is_boolean()) {
            out = j.get<bool>();
            return true;
        }
        if (j.is_number_integer() && (j.get<std::int64_t>() == 0 || j.get<std::int64_t>() == 1)) {
            out = j.get<std::int64_t>() == 1;
            return true;
        }
        e = "expected true or false";
        return false;
    }
    static nlohmann::json ToJson(const bool& v, const FieldContext&) { return v; }
};

template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static constexpr FieldKind kKind = FieldKind::Int;
    static bool FromJson(const nlohmann::json& j, M& out, const FieldContext&, std::string& e) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<M>::max())) {
                out = static_cast<M>(v);
                return true;
            }
        } else if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            if constexpr (std::is_signed_v<M>) {
                if (v >= static_cast<std::int64_t>(std::numeric_limits<M>::min()) &&
                    v <= static_cast<std::int64_t>(std::numeric_limits<M>::max())) {
                    out = static_cast<M>(v);
                    return true;
                }
            } else if (v >= 0 && static_cast<std::uint64_t>(v) <=
                                     static_cast<std::uint64_t>(std::numeric_limits<M>::max())) {
                out = static_cast<M>(v);
                return true;
            }
        }
        e = "expected an integer in range";
        return false;
    }
    static nlohmann::json ToJson(const M& v, const FieldContext&) { return v; }
};

template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    static constexpr FieldKind kKind = FieldKind::Int;
    using U = std::underlying_type_t<M>;
    static bool FromJson(const nlohmann::json& j, M& out, const FieldContext& c, std::string& e) {
        U raw{};
        if (!FieldTraits<U>::FromJson(j, raw, c, e)) {
            return false;
        }
        out = static_cast<M>(raw);
        return true;
    }
    static nlohmann::json ToJson(const M& v, const FieldContext&) { return static_cast<U>(v); }
};

template <typename M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static constexpr FieldKind kKind = FieldKind::Float;
    static bool FromJson(const nlohmann::json& j, M& out, const FieldContext&, std::string& e) {
        if (!j.is_number()) {
            e = "expected a number";
            return false;
        }
        out = static_cast<M>(j.get<double>());
        return true;
    }
    static nlohmann::json ToJson(const M& v, const FieldContext&) { return static_cast<double>(v); }
};

template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kKind = FieldKind::String;
    static bool FromJson(const nlohmann::json& j, std::string& out, const FieldContext&,
                         std::string& e) {
        if (!j.is_string()) {
            e = "expected a string";
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static nlohmann::json ToJson(const std::string& v, const FieldContext&) { return v; }
};

// Colours: "#rrggbb" / "#rrggbbaa" text or an array [r, g, b] / [r, g, b, a] of 0..255.
template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kKind = FieldKind::Color;
    static bool FromJson(const nlohmann::json& j, Color& out, const FieldContext&, std::string& e) {
        return detail::ColorFromJson(j, out, e);
    }
    static nlohmann::json ToJson(const Color& v, const FieldContext&) {
        return detail::ColorToJson(v);
    }
};

// Vectors: [x, y] / [x, y, z] arrays of numbers (a missing z is 0).
template <>
struct FieldTraits<Vec2> {
    static constexpr FieldKind kKind = FieldKind::Vec2;
    static bool FromJson(const nlohmann::json& j, Vec2& out, const FieldContext&, std::string& e) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
            e = "expected [x, y]";
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    static nlohmann::json ToJson(const Vec2& v, const FieldContext&) { return {v.x, v.y}; }
};

template <>
struct FieldTraits<Vec3> {
    static constexpr FieldKind kKind = FieldKind::Vec3;
    static bool FromJson(const nlohmann::json& j, Vec3& out, const FieldContext&, std::string& e) {
        if (!j.is_array() || (j.size() != 2 && j.size() != 3)) {
            e = "expected [x, y, z]";
            return false;
        }
        for (const auto& item : j) {
            if (!item.is_number()) {
                e = "expected [x, y, z]";
                return false;
            }
        }
        out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
        return true;
    }
    static nlohmann::json ToJson(const Vec3& v, const FieldContext&) { return {v.x, v.y, v.z}; }
};

// Lists of strings, integers or floats: JSON arrays.
template <typename E>
struct FieldTraits<std::vector<E>,
                   std::enable_if_t<std::is_same_v<E, std::string> || std::is_arithmetic_v<E>>> {
    static constexpr FieldKind kKind = std::is_same_v<E, std::string> ? FieldKind::StringList
                                       : std::is_floating_point_v<E>  ? FieldKind::FloatList
                                                                      : FieldKind::IntList;
    static bool FromJson(const nlohmann::json& j, std::vector<E>& out, const FieldContext& c,
                         std::string& e) {
        if (!j.is_array()) {
            e = "expected a list";
            return false;
        }
        std::vector<E> values;
        values.reserve(j.size());
        for (const auto& item : j) {
            E value{};
            if (!FieldTraits<E>::FromJson(item, value, c, e)) {
                e = "list item: " + e;
                return false;
            }
            values.push_back(std::move(value));
        }
        out = std::move(values);
        return true;
    }
    static nlohmann::json ToJson(const std::vector<E>& v, const FieldContext& c) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : v) {
            list.push_back(FieldTraits<E>::ToJson(item, c));
        }
        return list;
    }
};

// A scene object reference: a path text (see FieldContext); null for JSON null. A path that
// finds nothing is an error.
template <typename U>
struct FieldTraits<Handle<U>, std::enable_if_t<std::is_same_v<U, GameObject>>> {
    static constexpr FieldKind kKind = FieldKind::ObjectRef;
    static bool FromJson(const nlohmann::json& j, Handle<U>& out, const FieldContext& c,
                         std::string& e) {
        GameObject* found = nullptr;
        if (!detail::ResolveReferenceJson(j, c, found, e)) {
            return false;
        }
        out = Handle<U>(found);
        return true;
    }
    static nlohmann::json ToJson(const Handle<U>& v, const FieldContext& c) {
        const GameObject* object = v.Get();
        return object != nullptr ? nlohmann::json(detail::ReferencePath(c, object))
                                 : nlohmann::json(nullptr);
    }
};

// A component reference: the path of its object; the first component of type U there.
template <typename U>
struct FieldTraits<Handle<U>, std::enable_if_t<!std::is_same_v<U, GameObject> &&
                                               std::is_base_of_v<Component, U>>> {
    static constexpr FieldKind kKind = FieldKind::ComponentRef;
    static bool FromJson(const nlohmann::json& j, Handle<U>& out, const FieldContext& c,
                         std::string& e) {
        GameObject* found = nullptr;
        if (!detail::ResolveReferenceJson(j, c, found, e)) {
            return false;
        }
        if (found == nullptr) {
            out = nullptr;
            return true;
        }
        Component* component =
            detail::FindComponentOfType(*found, typeid(U), [](Component* p) -> Component* {
                return dynamic_cast<U*>(p) != nullptr ? p : nullptr;
            });
        if (component == nullptr) {
            e = "object \"" + j.get<std::string>() + "\" has no component of the field's type";
            return false;
        }
        out = Handle<U>(static_cast<U*>(component));
        return true;
    }
    static nlohmann::json ToJson(const Handle<U>& v, const FieldContext& c);
};

// ---- Registration
// ----------------------------------------------------------------------------------

// Describes one component type. A component class declares
//
//     static constexpr std::string_view kTypeName = "Pallamore.GameUI";
//     static void Describe(engine::TypeBuilder<GameUI>& type) {
//         type.Method("OnBtnCollect", &GameUI::OnBtnCollect, engine::MethodAccess::NonPublic)
//             .Field("mResourceGainInterval", &GameUI::mResourceGainInterval);
//     }
//
// (Describe is optional; it may be private when it befriends engine::TypeRegistry.) Describe may
// call Base<B>() to inherit B's methods and fields by name.
template <typename T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : mInfo(info) {}

    template <typename B>
    TypeBuilder& Base();

    TypeBuilder& Method(std::string name, void (T::*method)(),
                        MethodAccess access = MethodAccess::Public) {
        mInfo.mMethods.push_back(
            {std::move(name),
             MethodParam::None,
             access,
             [method](Component& target, GameObject*) { (static_cast<T&>(target).*method)(); },
             {}});
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*method)(GameObject*),
                        MethodAccess access = MethodAccess::Public) {
        mInfo.mMethods.push_back({std::move(name),
                                  MethodParam::GameObject,
                                  access,
                                  [method](Component& target, GameObject* argument) {
                                      (static_cast<T&>(target).*method)(argument);
                                  },
                                  {}});
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*method)(GameObject*, Object*),
                        MethodAccess access = MethodAccess::Public) {
        mInfo.mMethods.push_back({std::move(name), MethodParam::GameObjectAndObject, access,
                                  [method](Component& target, GameObject* argument) {
                                      (static_cast<T&>(target).*method)(argument, nullptr);
                                  },
                                  [method](Component& target, GameObject* first, Object* second) {
                                      (static_cast<T&>(target).*method)(first, second);
                                  }});
        return *this;
    }
    // Any other callable form: fn(T&, GameObject*).
    TypeBuilder& Method(std::string name, MethodParam param, MethodAccess access,
                        std::function<void(T&, GameObject*)> fn) {
        mInfo.mMethods.push_back({std::move(name),
                                  param,
                                  access,
                                  [fn = std::move(fn)](Component& target, GameObject* argument) {
                                      fn(static_cast<T&>(target), argument);
                                  },
                                  {}});
        return *this;
    }

    // A data member settable from layout files, its kind taken from the member type.
    template <typename M, typename C>
    requires std::is_base_of_v<C, T> TypeBuilder& Field(std::string name, M C::*member) {
        using Traits = FieldTraits<M>;
        FieldInfo info;
        info.name = std::move(name);
        info.kind = Traits::kKind;
        info.set = [member](Component& target, const nlohmann::json& value,
                            const FieldContext& context, std::string& error) {
            return Traits::FromJson(value, static_cast<T&>(target).*member, context, error);
        };
        info.get = [member](const Component& target, const FieldContext& context) {
            return Traits::ToJson(static_cast<const T&>(target).*member, context);
        };
        mInfo.mFields.push_back(std::move(info));
        return *this;
    }

    // A field with its own conversion (e.g. a property with a setter).
    TypeBuilder& CustomField(
        std::string name, FieldKind kind,
        std::function<bool(T&, const nlohmann::json&, const FieldContext&, std::string&)> set,
        std::function<nlohmann::json(const T&, const FieldContext&)> get = {}) {
        FieldInfo info;
        info.name = std::move(name);
        info.kind = kind;
        info.set = [set = std::move(set)](Component& target, const nlohmann::json& value,
                                          const FieldContext& context, std::string& error) {
            return set(static_cast<T&>(target), value, context, error);
        };
        if (get) {
            info.get = [get = std::move(get)](const Component& target,
                                              const FieldContext& context) {
                return get(static_cast<const T&>(target), context);
            };
        }
        mInfo.mFields.push_back(std::move(info));
        return *this;
    }

  private:
    TypeInfo& mInfo;
};

template <typename T>
concept RegisteredComponent = std::is_base_of_v<Component, T> && requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

// The process-wide registry of component types. Registration is idempotent and lazy:
// AddComponent<T>() registers T; layout files find types by name, so a module registers the
// types its layouts name before loading them (e.g. RegisterDemoComponents()).
class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    template <RegisteredComponent T>
    const TypeInfo& Register();

    template <RegisteredComponent T>
    const TypeInfo& Get() {
        return Register<T>();
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;

  private:
    TypeRegistry() = default;
    // Adds a new entry; logs an error (and keeps the first) when another type has the name.
    TypeInfo* Add(std::string name, std::type_index type, bool& created);

    mutable std::recursive_mutex mMutex;
    std::map<std::type_index, std::unique_ptr<TypeInfo>> mByType;
    std::map<std::string, TypeInfo*, std::less<>> mByName;
};

template <RegisteredComponent T>
const TypeInfo& TypeRegistry::Register() {
    std::lock_guard lock(mMutex);
    bool created = false;
    TypeInfo* info = Add(std::string(T::kTypeName), std::type_index(typeid(T)), created);
    if (created) {
        info->mFrameCallbacks = detail::FrameCallbacksOf<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            info->mFactory = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        }
        if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
            TypeBuilder<T> builder(*info);
            T::Describe(builder);
        }
    }
    return *info;
}

template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>() needs a base class of the type");
    mInfo.mBase = &TypeRegistry::Instance().Register<B>();
    return *this;
}

}  // namespace engine
