// Layout instancing of a World: a parsed layout (or a copy of live objects) becomes objects and
// components, with the fields set and the object references resolved once everything is built.

#include <string>

#include "engine/scene/detail/pending_ref.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

// Counts template nesting, not tree depth: BuildNode adds one only when it enters a template and
// passes the depth unchanged to children. Depths 0 to 32 are built, and depth 33 is refused, which
// ends the recursion of a template that includes itself.
constexpr int kMaxLayoutDepth = 32;

}  // namespace

// ---- Layout instancing
// ----------------------------------------------------------------------------

GameObject* World::InstantiateLayout(const LayoutNode& node, GameObject* parent,
                                     std::string_view sourcePath) {
    return InstantiateInternal(node, parent, sourcePath, std::nullopt, false);
}

// Works in two phases. BuildNode creates the tree and collects the reference fields in `refs` and
// the new objects in `built`; FinishBuild then sets those references and refreshes the lifecycle.
// The name and transform are adjusted in between, so they replace what the layout set and are in
// place before the lifecycle refresh.
GameObject* World::InstantiateInternal(const LayoutNode& node, GameObject* parent,
                                       std::string_view sourcePath,
                                       const std::optional<std::string>& name,
                                       bool resetTransform) {
    std::vector<PendingRef> refs;
    std::vector<GameObject*> built;
    GameObject* root = BuildNode(node, parent, sourcePath, 0, nullptr, refs, built);
    if (root == nullptr) {
        return nullptr;
    }
    if (name) {
        root->SetName(*name);
    }
    if (resetTransform) {
        root->mLocalPosition = Vec3::Zero();
        root->mLocalScale = Vec3::One();
    }
    // The root is held by handle across FinishBuild, because field setters and lifecycle work run
    // there. If the root is destroyed meanwhile, the caller gets null instead of a dangling
    // pointer.
    const Handle<GameObject> result(root);
    FinishBuild(refs, built, {root});
    return result.Get();
}

// Builds one node and, recursively, its children. A node with a template starts from the
// template's object, then lays its own values, components and children over it. `layoutRoot` is
// the object against which fields are resolved; null means that this node becomes the root of its
// layout.
GameObject* World::BuildNode(const LayoutNode& node, GameObject* parent,
                             std::string_view sourcePath, int depth, GameObject* layoutRoot,
                             std::vector<PendingRef>& refs, std::vector<GameObject*>& built) {
    if (depth > kMaxLayoutDepth) {
        LogError(std::string(sourcePath) +
                 ": layout nesting too deep (does a template include itself?)");
        return nullptr;
    }
    GameObject* object = nullptr;
    if (!node.templatePath.empty()) {
        std::shared_ptr<const Layout> nested = Resources::Default().LoadTemplate(node.templatePath);
        if (nested == nullptr || nested->roots.empty()) {
            LogError(std::string(sourcePath) + ": template \"" + node.templatePath +
                     "\" not found");
        } else {
            // Only the template's first root is used. Passing a null layout root makes the
            // template's fields resolve inside the template, and its own path is used in its error
            // messages. `refs` and `built` are shared, so nested objects are finished together
            // with the outer ones.
            object = BuildNode(nested->roots.front(), parent, nested->path, depth + 1, nullptr,
                               refs, built);
            if (object != nullptr) {
                object->SetName(std::string(Resources::LastSegment(node.templatePath)));
            }
        }
    }
    // Also reached when the template was missing or failed to build: a plain object takes its
    // place, so the node's own values, components and children still apply. A template's object
    // was already added to `built` by the nested call and must not be added twice.
    if (object == nullptr) {
        object = &CreateObject("GameObject", parent);
        object->mBuilding = true;
        built.push_back(object);
    }
    if (layoutRoot == nullptr) {
        layoutRoot = object;
    }
    if (node.name) {
        object->SetName(*node.name);
    }
    // Absent optional values leave the object as it is, so a node that gives only a position keeps
    // the active flag and scale of its template.
    if (node.active) {
        object->mActiveSelf = *node.active;
    }
    if (node.position) {
        object->mLocalPosition = *node.position;
    }
    if (node.scale) {
        object->mLocalScale = *node.scale;
    }

    for (const LayoutComponent& entry : node.components) {
        const TypeInfo* type = TypeRegistry::Instance().Find(entry.type);
        if (type == nullptr) {
            LogError(std::string(sourcePath) + ": unknown component type \"" + entry.type +
                     "\" on \"" + object->Name() + "\"");
            continue;
        }
        std::unique_ptr<Component> created = type->Create();
        if (created == nullptr) {
            LogError(std::string(sourcePath) + ": component type \"" + entry.type +
                     "\" cannot be created");
            continue;
        }
        // The reference stays valid after the move below, since only ownership changes hands. The
        // enabled flag is set first so that it already holds when the component is attached.
        Component& component = *created;
        component.mEnabled = entry.enabled;
        detail::AttachComponent(*object, std::move(created), *type);
        for (const auto& [key, value] : entry.fields.items()) {
            const FieldInfo* field = type->FindField(key);
            if (field == nullptr) {
                LogError(std::string(sourcePath) + ": " + entry.type + " has no field \"" + key +
                         "\"");
                continue;
            }
            // The target may be a node that is not built yet, such as a later sibling, so
            // reference fields wait for FinishBuild. The source path is copied because the view
            // may not outlive this call.
            if (field->IsReference()) {
                refs.push_back({Handle<Component>(&component), field, value,
                                Handle<GameObject>(layoutRoot), std::string(sourcePath)});
                continue;
            }
            std::string error;
            if (!field->set(component, value, FieldContext{layoutRoot}, error)) {
                LogError(std::string(sourcePath) + ": field \"" + key + "\" of " + entry.type +
                         " on \"" + object->Name() + "\": " + error);
            }
        }
    }
    for (const LayoutNode& child : node.children) {
        GameObject* made = BuildNode(child, object, sourcePath, depth, layoutRoot, refs, built);
        if (made != nullptr && child.before) {
            // The named sibling must already exist, from the template or an earlier child node,
            // and be a direct child of this object. With A at 0 and B at 1, a new C placed before
            // B is given index 1.
            if (GameObject* sibling = object->FindChild(*child.before);
                sibling != nullptr && sibling != made && sibling->Parent() == object) {
                made->SetSiblingIndex(sibling->SiblingIndex());
            }
        }
    }
    return object;
}

void World::FinishBuild(std::vector<PendingRef>& refs, const std::vector<GameObject*>& built,
                        const std::vector<GameObject*>& roots) {
    std::vector<Handle<GameObject>> rootHandles(roots.begin(), roots.end());
    // Runs before any setter or lifecycle work, while the raw pointers in `built` are still good.
    // Every object leaves the building state before the first component is refreshed.
    for (GameObject* object : built) {
        object->mBuilding = false;
    }
    // References are set before the lifecycle refresh, so components find them filled in when it
    // runs. A component that has gone by now is skipped.
    for (PendingRef& ref : refs) {
        Component* component = ref.component.Get();
        if (component == nullptr) {
            continue;
        }
        std::string error;
        if (!ref.field->set(*component, ref.value, FieldContext{ref.root.Get()}, error)) {
            LogError(ref.source + ": field \"" + ref.field->name + "\" of " +
                     component->Type().Name() + " on \"" + component->Owner().Name() +
                     "\": " + error);
        }
    }
    // Each handle is read just before use, since refreshing one root may destroy another.
    for (const auto& root : rootHandles) {
        if (GameObject* object = root.Get()) {
            RefreshLifecycle(*object);
        }
    }
}

namespace {

// Writes live objects as a layout without template paths, so building it loads no templates. A
// field without a getter is left out, and the copy keeps the value its newly created component
// has.
LayoutNode ToLayout(const GameObject& object, const FieldContext& context) {
    LayoutNode node;
    node.name = object.Name();
    node.active = object.ActiveSelf();
    node.position = object.LocalPosition();
    node.scale = object.LocalScale();
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        const Component& component = *object.ComponentAt(i);
        LayoutComponent entry;
        entry.type = component.Type().Name();
        entry.enabled = component.Enabled();
        for (const FieldInfo* field : component.Type().Fields()) {
            if (field->get) {
                entry.fields[field->name] = field->get(component, context);
            }
        }
        node.components.push_back(std::move(entry));
    }
    for (const GameObject* child : object.Children()) {
        node.children.push_back(ToLayout(*child, context));
    }
    return node;
}

}  // namespace

GameObject* World::Clone(const GameObject& original, GameObject* parent) {
    // The whole subtree is recorded before anything is created, so a copy placed inside the
    // original does not copy itself. Getters receive the original as root, while setters later
    // receive the copy.
    const LayoutNode node = ToLayout(original, FieldContext{const_cast<GameObject*>(&original)});
    return InstantiateInternal(node, parent, "copy of " + original.Path(), std::nullopt, false);
}

}  // namespace engine
