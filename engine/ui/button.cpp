/*
 * Keeps a button's state, shows that state on a widget and runs the click handlers. A press
 * arrives in OnUiPress and changes the state through SetState, which ends in ApplyLook; a click
 * arrives in OnUiClick and goes through Click to the ClickList. Bound handlers are kept as a
 * component handle and a method name and are looked up anew on each click, so a component that has
 * since gone is skipped. The sprite and colour arrays are indexed by the numeric value of the
 * state.
 */
#include "engine/ui/button.hpp"

#include <algorithm>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

bool ClickList::Add(Component& target, std::string_view method) {
    // Checks the method now, so that a wrong name is reported when it is bound and not at the
    // first click. The result also tells whether the method takes the button's object, which is
    // stored for Run.
    const ButtonBinding binding = target.Type().BindButton(method);
    if (!binding) {
        LogWarning("ui: " + std::string(target.Type().Name()) + " has no method \"" +
                   std::string(method) + "\" to bind to a click");
        return false;
    }
    const Handle<Component> handle(&target);
    for (const auto& existing : mBindings) {
        if (existing.target == handle && existing.method == method) {
            return true;  // already bound: it runs once
        }
    }
    mBindings.push_back({handle, std::string(method), binding.passesButtonObject});
    return true;
}

void ClickList::Remove(const Component& target, std::string_view method) {
    std::erase_if(mBindings, [&](const ClickBinding& b) {
        return b.target.Id() == target.Id() && b.method == method;
    });
}

// The result is the callback's position in the list; after Clear the numbering starts at 0 again.
std::size_t ClickList::AddCallback(std::function<void()> callback) {
    mCallbacks.push_back(std::move(callback));
    return mCallbacks.size() - 1;
}

void ClickList::Clear() {
    mBindings.clear();
    mCallbacks.clear();
}

BoundMethod ResolveBoundMethod(const Handle<Component>& target, std::string_view method) {
    Component* component = target.Get();
    // A component waiting to be destroyed is treated as gone, so it receives no more clicks. The
    // empty result has a null method, which is what Run tests.
    if (component == nullptr || component->IsDestroyPending()) {
        return {};
    }
    const MethodInfo* info = component->Type().FindMethod(method);
    return info != nullptr ? BoundMethod{component, info} : BoundMethod{};
}

void ClickList::Run(GameObject* source) const {
    // Copies: a handler may change the list (rebind, destroy the button).
    const auto bindings = mBindings;
    const auto callbacks = mCallbacks;
    for (const auto& binding : bindings) {
        // Resolved right before each call and not for all bindings up front, because an earlier
        // handler may destroy the target of a later one.
        const BoundMethod bound = ResolveBoundMethod(binding.target, binding.method);
        if (bound.method == nullptr) {
            continue;
        }
        bound.method->invoke(*bound.target, binding.passesButtonObject ? source : nullptr);
    }
    for (const auto& callback : callbacks) {
        // Calling an empty std::function would throw.
        if (callback) {
            callback();
        }
    }
}

void Button::Describe(TypeBuilder<Button>& type) {
    type.Field("interactable", &Button::mInteractable)
        .Field("target", &Button::mTarget)
        .Field("applyColors", &Button::mApplyColors)
        .CustomField(
            "sprites", FieldKind::StringList,
            [](Button& b, const nlohmann::json& value, const FieldContext& c, std::string& e) {
                std::vector<std::string> names;
                // Parsed into a local list first, so a bad value leaves the button's sprites as
                // they were.
                if (!FieldTraits<std::vector<std::string>>::FromJson(value, names, c, e)) {
                    return false;
                }
                // Entry i belongs to the state with value i. A list of two names sets slots 0 and
                // 1 and leaves the others alone; entries after the fourth are ignored.
                for (std::size_t i = 0; i < std::min<std::size_t>(4, names.size()); ++i) {
                    b.mSprites[i] = names[i];
                }
                return true;
            })
        .CustomField(
            "colors", FieldKind::Custom,
            [](Button& b, const nlohmann::json& value, const FieldContext& c, std::string& e) {
                if (!value.is_array()) {
                    e = "expected a list of colours";
                    return false;
                }
                for (std::size_t i = 0; i < std::min<std::size_t>(4, value.size()); ++i) {
                    if (!FieldTraits<Color>::FromJson(value[i], b.mColors[i], c, e)) {
                        return false;
                    }
                }
                return true;
            })
        // [["path/of/object", "Method"], ...]: the first component there with that method.
        .CustomField(
            "onClick", FieldKind::ObjectRef,
            [](Button& b, const nlohmann::json& value, const FieldContext& c, std::string& e) {
                if (!value.is_array()) {
                    e = "expected [[path, method], ...]";
                    return false;
                }
                for (const auto& entry : value) {
                    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() ||
                        !entry[1].is_string()) {
                        e = "expected [path, method]";
                        return false;
                    }
                    GameObject* object = detail::ResolveReference(c, entry[0].get<std::string>());
                    if (object == nullptr) {
                        e = "no object at \"" + entry[0].get<std::string>() + "\"";
                        return false;
                    }
                    const std::string method = entry[1].get<std::string>();
                    bool bound = false;
                    // Stops at the first component that Add accepts. One that has the method but
                    // cannot be bound to a button is passed over, and the search goes on.
                    for (std::size_t i = 0; i < object->ComponentCount() && !bound; ++i) {
                        Component* component = object->ComponentAt(i);
                        if (component->Type().FindMethod(method) != nullptr) {
                            bound = b.mOnClick.Add(*component, method);
                        }
                    }
                    if (!bound) {
                        e = "no component with method \"" + method + "\"";
                        return false;
                    }
                }
                return true;
            })
        .Method("Click", &Button::Click);
}

void Button::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* widget = TargetWidget()) {
        widget->SetTouchable(true);
        // Slot 0 still being white is taken to mean that no normal colour was set. The widget's
        // own tint then fills slots 0 and 1, so that applying colours does not turn a tinted
        // widget white.
        if (mColors[0] == colors::kWhite && widget->GetColor() != colors::kWhite) {
            mColors[0] = widget->GetColor();
            mColors[1] = widget->GetColor();
        }
        // Remembers the sprite the widget already shows as slot 0, the fallback in ApplyLook;
        // without it the button could not return to that picture after showing another state's
        // sprite.
        if (auto* sprite = dynamic_cast<Sprite*>(widget);
            sprite != nullptr && mSprites[0].empty()) {
            mSprites[0] = sprite->SpriteName();
        }
    }
    // The look may go to a widget on another object, yet this object's own widget must take
    // touches as well.
    if (Widget* own = GetComponent<Widget>()) {
        own->SetTouchable(true);
    }
    mState = mInteractable ? State::Normal : State::Disabled;
    ApplyLook();
}

void Button::OnEnable() {
    ApplyLook();
}

// An explicit target wins over the widget on the button's own object. The result is null when
// there is neither, so callers have to check it.
Widget* Button::TargetWidget() const {
    if (Widget* widget = mTarget.Get()) {
        return widget;
    }
    return GetComponent<Widget>();
}

void Button::SetInteractable(bool interactable) {
    // Must be set before SetState, which reads it: in the other order, enabling the button would
    // still end in Disabled.
    mInteractable = interactable;
    SetState(interactable ? State::Normal : State::Disabled);
}

void Button::SetState(State state) {
    // While the button is not interactable, a request for another state ends in Disabled, so no
    // caller can show it as pressed.
    if (!mInteractable) {
        state = State::Disabled;
    }
    mState = state;
    ApplyLook();
}

void Button::SetStateSprite(State state, std::string spriteName) {
    mSprites[static_cast<int>(state)] = std::move(spriteName);
    // Repaints only when the changed state is the one showing; otherwise the new sprite waits
    // until that state is entered.
    if (state == mState) {
        ApplyLook();
    }
}

const std::string& Button::StateSprite(State state) const {
    return mSprites[static_cast<int>(state)];
}

void Button::SetStateColor(State state, Color color) {
    mColors[static_cast<int>(state)] = color;
    // Switches colours on for all states, not just this one, so the other slots are applied too
    // once their state is entered.
    mApplyColors = true;
    if (state == mState) {
        ApplyLook();
    }
}

Color Button::StateColor(State state) const {
    return mColors[static_cast<int>(state)];
}

void Button::ApplyLook() {
    Widget* widget = TargetWidget();
    if (widget == nullptr) {
        return;
    }
    const int index = static_cast<int>(mState);
    if (auto* sprite = dynamic_cast<Sprite*>(widget)) {
        // A state without a sprite of its own shows slot 0. When both are empty, the widget keeps
        // its current picture.
        const std::string& name = !mSprites[index].empty() ? mSprites[index] : mSprites[0];
        if (!name.empty()) {
            sprite->SetSpriteName(name);
        }
    }
    if (mApplyColors) {
        widget->SetColor(mColors[index]);
    }
}

void Button::OnUiPress(bool pressed) {
    if (!mInteractable) {
        return;
    }
    SetState(pressed ? State::Pressed : State::Normal);
}

void Button::OnUiClick() {
    Click();
}

void Button::Click() {
    // Checked here and not in OnUiClick, because Click is also registered as a method and can be
    // reached without a touch.
    if (!mInteractable || !Enabled()) {
        return;
    }
    // Kept as the last step: a handler may destroy the button, so none of its members are used
    // afterwards.
    mOnClick.Run(&Owner());
}

}  // namespace engine
