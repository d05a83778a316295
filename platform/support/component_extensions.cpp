/*
 * Binds component methods to UI buttons and triggers by name, spawns short-lived effect clones,
 * and walks the object tree to send messages, find children or set layers. The path forms look up
 * a child and hand it to the object forms, which do the binding. Clicks take one of two routes:
 * AddClick applies the UI kit's argument rule, while AddWithoutArgument registers a callback that
 * passes null. Methods are found through the type information of the component, not by pointer.
 */
#include "platform/support/component_extensions.hpp"

#include <algorithm>
#include <cctype>
#include <deque>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/event_trigger.hpp"

namespace pallamore {

namespace {

// The UI kit's button of an object, or null.
engine::Button* ButtonOf(engine::GameObject& object) {
    return object.GetComponent<engine::Button>();
}

// A click entry that never passes the pressed object, whatever the method takes.
void AddWithoutArgument(engine::Button& button, engine::Component& caller,
                        std::string_view methodName) {
    if (caller.Type().FindMethod(methodName) == nullptr) {
        return;  // nothing to call: the click stays without effect
    }
    // The callback outlives this call, so it holds its own copy of the name and a handle instead
    // of a raw pointer.
    button.OnClick().AddCallback(
        [target = engine::Handle<engine::Component>(&caller), method = std::string(methodName)] {
            engine::Component* component = target.Get();
            // The caller may be gone or about to be destroyed by the time of the click; the click
            // is then ignored.
            if (component != nullptr && !component->IsDestroyPending()) {
                component->CallMethod(method, nullptr);
            }
        });
}

// "  Btn_OK " becomes "btn_ok", and text of only spaces becomes empty. The casts to unsigned char
// are needed because isspace and tolower are undefined for negative char values.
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

// Binds `methodName` of the caller to the press and release of the trigger on `object`.
void BindPressAndRelease(engine::Component& caller, engine::GameObject& object,
                         std::string_view methodName) {
    auto* trigger = object.GetComponent<engine::EventTrigger>();
    if (trigger == nullptr) {
        trigger = &object.AddComponent<engine::EventTrigger>();
    }
    const engine::MethodInfo* method = caller.Type().FindMethod(methodName);
    // All three conditions must hold for objects to be passed; an unregistered name gives a null
    // method and takes the plain branch.
    const bool passesObjects = method != nullptr &&
                               method->access == engine::MethodAccess::NonPublic &&
                               method->param == engine::MethodParam::GameObjectAndObject;
    if (passesObjects) {
        // The second object tells the method which event it is: the caller's object means press,
        // null means release.
        trigger->OnPress().Add(caller, methodName, &object, &caller.Owner());
        trigger->OnRelease().Add(caller, methodName, &object, nullptr);
    } else {
        trigger->OnPress().Add(caller, methodName);
        trigger->OnRelease().Add(caller, methodName);
    }
}

void FindLast(const engine::GameObject& node, std::string_view name, const std::string& wanted,
              bool substring, engine::GameObject*& result) {
    // `node` itself is not tested. Each hit overwrites `result`, so the last one wins: with
    // children Icon and Panel, where Panel holds another Icon, a search for Icon returns the one
    // in Panel. Without a hit `result` stays as it was.
    for (engine::GameObject* child : node.Children()) {
        // An empty `wanted` is found in every name, so a substring search for blanks ends at the
        // last direct child.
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
    if (engine::Button* button = ButtonOf(*child)) {
        button->AddClick(caller, methodName);
    }
}

void ComponentExtensions::SetBtnHandlerForSelf(engine::Component& caller,
                                               std::string_view methodName) {
    if (engine::Button* button = ButtonOf(caller.Owner())) {
        AddWithoutArgument(*button, caller, methodName);
    }
}

void ComponentExtensions::SetBtnHandlerForSceneObject(engine::Component& caller,
                                                      std::string_view objectName,
                                                      std::string_view methodName) {
    engine::World* world = engine::World::CurrentOrNull();
    engine::GameObject* object = world != nullptr ? world->FindObject(objectName) : nullptr;
    if (object == nullptr) {
        return;
    }
    if (engine::Button* button = ButtonOf(*object)) {
        AddWithoutArgument(*button, caller, methodName);
    }
}

void ComponentExtensions::SetBtnPressHandler(engine::Component& caller, std::string_view childPath,
                                             std::string_view methodName) {
    // A missing child needs no check here, since the overload makes it.
    SetBtnPressHandler(caller, caller.Owner().FindChild(childPath), methodName);
}

void ComponentExtensions::SetBtnPressHandler(engine::Component& caller, engine::GameObject* child,
                                             std::string_view methodName) {
    if (child != nullptr) {
        BindPressAndRelease(caller, *child, methodName);
    }
}

void ComponentExtensions::SetBtnPressHandlerForSelf(engine::Component& caller,
                                                    std::string_view methodName) {
    BindPressAndRelease(caller, caller.Owner(), methodName);
}

namespace {

// Ends an effect clone a fixed time after it was made.
class EffectLifetime : public engine::Component {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.EffectLifetime";
    static constexpr double kSeconds = 5.0;

  protected:
    // The countdown begins when the component starts, not when it is added.
    void OnStart() override { StartTask(Expire()); }

  private:
    engine::Task Expire() {
        co_await engine::WaitSeconds{kSeconds};
        Owner().Destroy();
    }
};

}  // namespace

engine::GameObject* ComponentExtensions::InstantiateEffect(engine::Component& caller,
                                                           const engine::GameObject* effect,
                                                           engine::Vec3 position, float scale) {
    if (effect == nullptr) {
        return nullptr;
    }
    engine::GameObject* clone = caller.GetWorld().Clone(*effect, nullptr);
    if (clone == nullptr) {
        return nullptr;
    }
    clone->SetPosition(position);
    // The scale replaces the clone's own instead of multiplying it: a clone at 2 with scale 0.5
    // ends at 0.5. A scale of exactly 1 leaves the clone's scale untouched.
    if (scale != 1.0f) {
        clone->SetLocalScale({scale, scale, scale});
    }
    clone->AddComponent<EffectLifetime>();
    return clone;
}

void ComponentExtensions::SendMessageRecursive(std::string_view message, engine::GameObject& root,
                                               engine::GameObject* argument,
                                               SendMessageOptions options) {
    // The queue keeps handles because a receiver may destroy objects still waiting in it. With
    // root holding A and B, and A holding C, the order is A, B, C.
    std::deque<engine::Handle<engine::GameObject>> queue{engine::Handle<engine::GameObject>(&root)};
    while (!queue.empty()) {
        engine::GameObject* node = queue.front().Get();
        queue.pop_front();
        if (node == nullptr) {
            continue;  // destroyed by an earlier receiver
        }
        // A copy, so that a receiver changing the hierarchy does not alter the list being walked.
        const std::vector<engine::GameObject*> children = node->Children();
        for (engine::GameObject* child : children) {
            // The child's own children are read only when its turn in the queue comes, so ones
            // that receivers add before then are visited too.
            queue.emplace_back(child);
            bool received = false;
            // The count is read again on each pass because a call may add or remove components.
            for (std::size_t i = 0; i < child->ComponentCount(); ++i) {
                engine::Component* component = child->ComponentAt(i);
                if (component != nullptr && component->Type().FindMethod(message) != nullptr) {
                    component->CallMethod(message, argument);
                    received = true;
                }
            }
            // One receiving component is enough for the object, and the walk goes on after the
            // error.
            if (!received && options == SendMessageOptions::RequireReceiver) {
                engine::LogError("SendMessage " + std::string(message) + " has no receiver on \"" +
                                 child->Name() + "\"");
            }
        }
    }
}

engine::GameObject* HierarchyExtensions::FindChildRecursively(const engine::GameObject& node,
                                                              std::string_view name,
                                                              bool substring) {
    engine::GameObject* result = nullptr;
    // The trimmed, lower-cased name is made once for the whole search; the exact search uses the
    // name as given, with its case and spaces.
    FindLast(node, name, TrimLower(name), substring, result);
    return result;
}

void HierarchyExtensions::SetLayerRecursively(engine::GameObject& node, int layer) {
    node.SetLayer(layer);
    for (engine::GameObject* child : node.Children()) {
        SetLayerRecursively(*child, layer);
    }
}

}  // namespace pallamore
