#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// One entry of a press or release list: a method of a component called by name. With
// `hasArguments` the entry carries two arguments: a method taking a scene object and a base
// object receives both, one taking a scene object receives `first`; without, the method is called
// with no argument (null for a method that takes one). An argument destroyed since binding
// arrives as null.
struct TriggerBinding {
    Handle<Component> target;
    std::string method;
    bool hasArguments = false;
    Handle<GameObject> first;
    Handle<Object> second;
};

// An ordered list of trigger bindings; one entry per target and method.
class TriggerList {
  public:
    // Appends an entry, or replaces the earlier entry of the same target and method in its place
    // (so a handler bound again runs once, with the latest arguments). False, with a warning in
    // the log and the list unchanged, when the target's type has no method of that name.
    bool Add(Component& target, std::string_view method);
    bool Add(Component& target, std::string_view method, GameObject* first, Object* second);
    void Remove(const Component& target, std::string_view method);
    void Clear() { mBindings.clear(); }
    const std::vector<TriggerBinding>& Bindings() const { return mBindings; }
    // Calls every entry whose target still lives, in list order. Handlers may change the list or
    // destroy objects: the run goes over the entries as they were when it began.
    void Run() const;

  private:
    bool Put(TriggerBinding binding);
    std::vector<TriggerBinding> mBindings;
};

// Runs its press list when the widget on its object is pressed and its release list when that
// touch ends (wherever it ends, dragged or not). Makes the widget on its object touchable.
class EventTrigger : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.EventTrigger";

    TriggerList& OnPress() { return mOnPress; }
    TriggerList& OnRelease() { return mOnRelease; }
    const TriggerList& OnPress() const { return mOnPress; }
    const TriggerList& OnRelease() const { return mOnRelease; }

    void OnUiPress(bool pressed) override;

  protected:
    void OnCreate() override;

  private:
    TriggerList mOnPress;
    TriggerList mOnRelease;
};

}  // namespace engine
