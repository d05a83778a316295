#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/object.hpp"

namespace pallamore {

// One entry of a button's click list: call `method` of `target` by name, passing `argument` when
// the binding rule gave it one (the pressed button's own object).
struct ClickBinding {
    engine::Handle<engine::Component> target;
    std::string method;
    engine::Handle<engine::GameObject> argument;

    // Calls the method; nothing when the target is gone or has no method of that name.
    void Invoke() const;
    bool operator==(const ClickBinding& other) const {
        return target == other.target && method == other.method && argument == other.argument;
    }
};

// A click list with the UI kit's add rule: adding an equal entry again keeps a single one.
class ClickList {
  public:
    void Add(ClickBinding binding);
    // Calls every entry in order (on a copy: a handler may change the list).
    void Invoke() const;
    const std::vector<ClickBinding>& Entries() const { return mEntries; }
    void Clear() { mEntries.clear(); }

  private:
    std::vector<ClickBinding> mEntries;
};

// A button is any component that exposes a click list this way.
template <typename B>
concept Clickable = std::derived_from<B, engine::Component> && requires(B& button) {
    { button.ClickEntries() } -> std::same_as<ClickList&>;
};

// How SetBtnHandler finds the button of an object: adapters tried in registration order; each
// adds the binding to a button on `object` and returns true, or returns false when the object has
// none of its kind. The UI kit's button registers its adapter once it exists.
using ButtonAdapter = std::function<bool(engine::GameObject& object, const ClickBinding& binding)>;
void RegisterButtonAdapter(ButtonAdapter adapter);

// Registers a Clickable component type as a button kind (idempotent per type).
template <Clickable B>
void RegisterClickable() {
    static const bool registered = [] {
        RegisterButtonAdapter([](engine::GameObject& object, const ClickBinding& binding) {
            B* button = object.GetComponent<B>();
            if (button == nullptr) {
                return false;
            }
            button->ClickEntries().Add(binding);
            return true;
        });
        return true;
    }();
    (void)registered;
}

// Static helpers over scene components.
class ComponentExtensions {
  public:
    // Binds the click of the button on the descendant at `childPath` (below the caller's object)
    // to the caller's method `methodName`. A missing child, or one without a button, is ignored.
    // The pressed button's object is passed only to a non-public method taking one scene object.
    static void SetBtnHandler(engine::Component& caller, std::string_view childPath,
                              std::string_view methodName);
    static void SetBtnHandler(engine::Component& caller, engine::GameObject* child,
                              std::string_view methodName);
    // The button on the caller's own object; no argument rule.
    static void SetBtnHandlerForSelf(engine::Component& caller, std::string_view methodName);
    // The button on the first active scene object named `objectName`; no argument rule.
    static void SetBtnHandlerForSceneObject(engine::Component& caller, std::string_view objectName,
                                            std::string_view methodName);
};

class HierarchyExtensions {
  public:
    // Visits the children in order; a child matches when its name equals `name` (substring off)
    // or, trimmed and lower-cased, contains `name` trimmed and lower-cased (substring on). A match
    // replaces any earlier one and its subtree is skipped; other children are searched
    // recursively first. The result is the last match in this order, or null.
    static engine::GameObject* FindChildRecursively(const engine::GameObject& node,
                                                    std::string_view name, bool substring);
};

}  // namespace pallamore
