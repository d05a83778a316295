/*
 * Answers questions about registered component types and turns layout JSON into scene references
 * and colours, and back. TypeInfo entries are linked to their bases through mBase, so a lookup
 * climbs from the derived type and the nearest registration of a name wins. TypeRegistry owns the
 * entries by C++ type, while its name map holds plain pointers into them for layout text. The
 * detail helpers serve the FieldTraits conversions, which report a value that does not fit through
 * a false result and an error text.
 */
#include "engine/scene/type_registry.hpp"

#include <string>

#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

// Types are compared by address, which works because the registry keeps one TypeInfo per C++ type.
// A C++ base is found only if Describe linked it with Base<B>().
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* type = this; type != nullptr; type = type->mBase) {
        if (type == &other) {
            return true;
        }
    }
    return false;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* type = this; type != nullptr; type = type->mBase) {
        for (const MethodInfo& method : type->mMethods) {
            if (method.name == name) {
                return &method;
            }
        }
    }
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* type = this; type != nullptr; type = type->mBase) {
        for (const FieldInfo& field : type->mFields) {
            if (field.name == name) {
                return &field;
            }
        }
    }
    return nullptr;
}

// Climbs to collect the chain, then walks it backwards so base fields come first. If a base
// registers A and B and the derived type B and C, the result is A, the derived B, C.
std::vector<const FieldInfo*> TypeInfo::Fields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* type = this; type != nullptr; type = type->mBase) {
        chain.push_back(type);
    }
    std::vector<const FieldInfo*> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const FieldInfo& field : (*it)->mFields) {
            // A derived registration of the same name hides the base one.
            if (FindField(field.name) == &field) {
                result.push_back(&field);
            }
        }
    }
    return result;
}

ButtonBinding TypeInfo::BindButton(std::string_view methodName) const {
    const MethodInfo* method = FindMethod(methodName);
    if (method == nullptr) {
        return {};
    }
    return {method,
            method->access == MethodAccess::NonPublic && method->param == MethodParam::GameObject};
}

std::unique_ptr<Component> TypeInfo::Create() const {
    return mFactory ? mFactory() : nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

// Takes no lock: Register holds mMutex across this call and the filling of a new entry. The mutex
// is recursive because a Describe that calls Base<B>() registers B in the middle of T's
// registration.
TypeInfo* TypeRegistry::Add(std::string name, std::type_index type, bool& created) {
    if (auto it = mByType.find(type); it != mByType.end()) {
        created = false;
        return it->second.get();
    }
    auto info = std::unique_ptr<TypeInfo>(new TypeInfo(name, type));
    TypeInfo* raw = info.get();
    mByType.emplace(type, std::move(info));
    // A second type with a taken name stays reachable by its type index only.
    if (auto it = mByName.find(name); it != mByName.end()) {
        LogError("component type name \"" + name +
                 "\" is registered by two types; layouts find the first one");
    } else {
        mByName.emplace(std::move(name), raw);
    }
    created = true;
    return raw;
}

// The result stays valid after the lock is released, as entries live behind unique_ptr and the
// registry has no removal.
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    std::lock_guard lock(mMutex);
    auto it = mByName.find(name);
    return it != mByName.end() ? it->second : nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    std::lock_guard lock(mMutex);
    auto it = mByType.find(type);
    return it != mByType.end() ? it->second.get() : nullptr;
}

namespace detail {

// "/Canvas/Menu" is looked up as "Canvas/Menu" in the root's world, or in the current world when
// there is no root. Every other path needs a root.
GameObject* ResolveReference(const FieldContext& context, std::string_view path) {
    if (!path.empty() && path.front() == '/') {
        World* world = context.root != nullptr ? &context.root->GetWorld() : World::CurrentOrNull();
        return world != nullptr ? world->FindPath(path.substr(1)) : nullptr;
    }
    if (context.root == nullptr) {
        return nullptr;
    }
    if (path.empty() || path == ".") {
        return context.root;
    }
    return context.root->FindChild(path);
}

bool ResolveReferenceJson(const nlohmann::json& value, const FieldContext& context,
                          GameObject*& found, std::string& error) {
    found = nullptr;
    if (value.is_null()) {
        return true;
    }
    if (!value.is_string()) {
        error = "expected an object path";
        return false;
    }
    const std::string path = value.get<std::string>();
    found = ResolveReference(context, path);
    if (found == nullptr) {
        error = "no object at path \"" + path + "\"";
        return false;
    }
    return true;
}

std::string ReferencePath(const FieldContext& context, const GameObject* object) {
    if (object == nullptr) {
        return {};
    }
    if (context.root != nullptr && object->IsChildOf(*context.root)) {
        if (object == context.root) {
            return ".";
        }
        std::string path;
        // Climbs and prepends: for Txt under Bg this gives "Txt", then "Bg/Txt". The root's own
        // name is left out because ResolveReference starts from the root.
        for (const GameObject* o = object; o != context.root; o = o->Parent()) {
            path = path.empty() ? o->Name() : o->Name() + "/" + path;
        }
        return path;
    }
    // Outside the instance only a scene path will do; the leading slash is what makes
    // ResolveReference treat it as one.
    std::string path = "/";
    path += object->Path();
    return path;
}

// `out` is written on success only, so a rejected value leaves the old colour in place.
bool ColorFromJson(const nlohmann::json& value, Color& out, std::string& error) {
    if (value.is_string()) {
        if (auto color = Color::FromHex(value.get<std::string>())) {
            out = *color;
            return true;
        }
        error = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
        return false;
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        // Alpha starts at 255, so [255, 128, 0] gives an opaque colour.
        std::uint8_t parts[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The range is checked before narrowing to 8 bits, where 256 would turn into 0.
            if (!value[i].is_number_integer() || value[i].get<std::int64_t>() < 0 ||
                value[i].get<std::int64_t>() > 255) {
                error = "colour components must be integers 0..255";
                return false;
            }
            parts[i] = static_cast<std::uint8_t>(value[i].get<std::int64_t>());
        }
        out = Color{parts[0], parts[1], parts[2], parts[3]};
        return true;
    }
    error = "expected a colour \"#rrggbb\" or [r, g, b(, a)]";
    return false;
}

nlohmann::json ColorToJson(Color color) {
    return {color.r, color.g, color.b, color.a};
}

// Returns the first component by index that `cast` accepts. FieldTraits passes a dynamic_cast, so
// a component of a class derived from the field's type matches too.
Component* FindComponentOfType(GameObject& object, const std::type_info&,
                               Component* (*cast)(Component*)) {
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        if (Component* found = cast(object.ComponentAt(i))) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace detail

}  // namespace engine
