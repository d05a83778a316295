/*
 * Binds button clicks to component methods by name and searches object trees for a child by name.
 * The SetBtnHandler family builds a ClickBinding and offers it to the registered adapters until
 * one finds its kind of button on the object; a later click runs the button's ClickList, which
 * calls each method through the type description. Targets that cannot be found are skipped
 * silently, both when binding and when clicking.
 */
#include "platform/component_extensions.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/scene/world.hpp"

namespace pallamore {

namespace {

std::mutex gAdapterMutex;
// Built on first use, so an adapter registered during another file's static initialisation finds a
// constructed vector. Callers hold gAdapterMutex while they touch it.
std::vector<ButtonAdapter>& Adapters() {
    static std::vector<ButtonAdapter> adapters;
    return adapters;
}

bool AddToButton(engine::GameObject& object, const ClickBinding& binding) {
    // The adapters run on a copy, outside the lock, so one of them may register another adapter
    // without a deadlock. The first to return true ends the search, so an object with two kinds of
    // button gets the binding on one only.
    std::vector<ButtonAdapter> adapters;
    {
        std::lock_guard lock(gAdapterMutex);
        adapters = Adapters();
    }
    for (const auto& adapter : adapters) {
        if (adapter(object, binding)) {
            return true;
        }
    }
    return false;
}

// Narrows the range [b, e) from both ends, then lower-cases it: "  Btn_OK " has size 9, b stops at
// 2 and e at 8, giving "btn_ok". Text of spaces alone gives an empty string. The casts to unsigned
// char are needed because isspace and tolower are undefined for negative values.
std::string TrimLower(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])) != 0) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])) != 0) {
        --e;
    }
    std::string out(text.substr(b, e - b));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The shared result is overwritten by each match, so the last one wins: with children Item and
// Box, where Box holds another Item, the one inside Box is returned. In substring mode an empty
// wanted text is found in every name, so the last direct child is the result.
void FindLast(const engine::GameObject& node, std::string_view name, const std::string& wanted,
              bool substring, engine::GameObject*& result) {
    for (engine::GameObject* child : node.Children()) {
        const bool matches = substring ? TrimLower(child->Name()).find(wanted) != std::string::npos
                                       : child->Name() == name;
        if (matches) {
            result = child;
        } else {
            FindLast(*child, name, wanted, substring, result);
        }
    }
}

}  // namespace

void ClickBinding::Invoke() const {
    engine::Component* component = target.Get();
    // The method is looked up at click time, so a wrong name passes unnoticed when binding and the
    // click then does nothing.
    if (component == nullptr || component->Type().FindMethod(method) == nullptr) {
        return;
    }
    component->CallMethod(method, argument.Get());
}

void ClickList::Add(ClickBinding binding) {
    if (std::find(mEntries.begin(), mEntries.end(), binding) == mEntries.end()) {
        mEntries.push_back(std::move(binding));
    }
}

void ClickList::Invoke() const {
    const std::vector<ClickBinding> entries = mEntries;
    for (const auto& entry : entries) {
        entry.Invoke();
    }
}

void RegisterButtonAdapter(ButtonAdapter adapter) {
    std::lock_guard lock(gAdapterMutex);
    Adapters().push_back(std::move(adapter));
}

void ComponentExtensions::SetBtnHandler(engine::Component& caller, std::string_view childPath,
                                        std::string_view methodName) {
    engine::GameObject* child = caller.Owner().FindChild(childPath);
    if (child == nullptr) {
        return;
    }
    SetBtnHandler(caller, child, methodName);
}

void ComponentExtensions::SetBtnHandler(engine::Component& caller, engine::GameObject* child,
                                        std::string_view methodName) {
    if (child == nullptr) {
        return;
    }
    ClickBinding binding;
    binding.target = &caller;
    binding.method = std::string(methodName);
    // Only this overload asks the type for a binding rule; without one that passes the button, the
    // argument stays unset. The argument counts in the equality test of ClickList::Add.
    const engine::ButtonBinding rule = caller.Type().BindButton(methodName);
    if (rule && rule.passesButtonObject) {
        binding.argument = child;
    }
    AddToButton(*child, binding);
}

void ComponentExtensions::SetBtnHandlerForSelf(engine::Component& caller,
                                               std::string_view methodName) {
    ClickBinding binding;
    binding.target = &caller;
    binding.method = std::string(methodName);
    AddToButton(caller.Owner(), binding);
}

void ComponentExtensions::SetBtnHandlerForSceneObject(engine::Component& caller,
                                                      std::string_view objectName,
                                                      std::string_view methodName) {
    engine::World* world = engine::World::CurrentOrNull();
    engine::GameObject* object = world != nullptr ? world->FindObject(objectName) : nullptr;
    if (object == nullptr) {
        return;
    }
    ClickBinding binding;
    binding.target = &caller;
    binding.method = std::string(methodName);
    AddToButton(*object, binding);
}

engine::GameObject* HierarchyExtensions::FindChildRecursively(const engine::GameObject& node,
                                                              std::string_view name,
                                                              bool substring) {
    engine::GameObject* result = nullptr;
    FindLast(node, name, TrimLower(name), substring, result);
    return result;
}

}  // namespace pallamore
