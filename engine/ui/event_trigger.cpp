/*
 * Ties component methods, looked up by name, to the press and release of a widget. Both Add
 * overloads build a binding for Put, which checks the name against the target's type before
 * storing it. Run resolves each name again and then invokes the method, so a binding holds no
 * method pointer that could go stale. EventTrigger owns one list per touch direction and picks
 * between them in OnUiPress.
 */
#include "engine/ui/event_trigger.hpp"

#include <algorithm>

#include "engine/scene/game_object.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

bool TriggerList::Add(Component& target, std::string_view method) {
    return Put({Handle<Component>(&target), std::string(method), false, nullptr, nullptr});
}

bool TriggerList::Add(Component& target, std::string_view method, GameObject* first,
                      Object* second) {
    return Put({Handle<Component>(&target), std::string(method), true, Handle<GameObject>(first),
                Handle<Object>(second)});
}

bool TriggerList::Put(TriggerBinding binding) {
    const Component* target = binding.target.Get();
    if (target == nullptr) {
        return false;
    }
    if (target->Type().FindMethod(binding.method) == nullptr) {
        LogWarning("ui: " + std::string(target->Type().Name()) + " has no method \"" +
                   binding.method + "\" to bind to a press or release");
        return false;
    }
    // Overwriting in place keeps the call order: with A and B bound, binding A again still runs A
    // before B.
    for (auto& existing : mBindings) {
        if (existing.target == binding.target && existing.method == binding.method) {
            existing = std::move(binding);
            return true;
        }
    }
    mBindings.push_back(std::move(binding));
    return true;
}

void TriggerList::Remove(const Component& target, std::string_view method) {
    std::erase_if(mBindings, [&](const TriggerBinding& b) {
        return b.target.Id() == target.Id() && b.method == method;
    });
}

void TriggerList::Run() const {
    // Runs over a copy because a handler that calls Add, Remove or Clear would invalidate
    // iterators into mBindings.
    const auto bindings = mBindings;
    for (const auto& binding : bindings) {
        const auto [target, method] = ResolveBoundMethod(binding.target, binding.method);
        if (method == nullptr) {
            continue;
        }
        if (!binding.hasArguments) {
            method->invoke(*target, nullptr);
        } else if (method->invokeWithObjects) {
            method->invokeWithObjects(*target, binding.first.Get(), binding.second.Get());
        } else {
            // A method without a two-object form gets only `first`; `second` is dropped.
            method->invoke(*target, binding.first.Get());
        }
    }
}

void EventTrigger::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* widget = GetComponent<Widget>()) {
        widget->SetTouchable(true);
    }
}

void EventTrigger::OnUiPress(bool pressed) {
    // While disabled neither list runs, so disabling between press and release also skips the
    // release handlers.
    if (!Enabled()) {
        return;
    }
    (pressed ? mOnPress : mOnRelease).Run();
}

}  // namespace engine
