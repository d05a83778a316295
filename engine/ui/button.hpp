#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// One entry of a click list: a method of a component called by name through the type registry.
// The pressed button's object is passed only when the binding rule of the method's type says so
// (a non-public method taking one scene object).
struct ClickBinding {
    Handle<Component> target;
    std::string method;
    bool passesButtonObject = false;
};

// A bound method that can run now: the live target (not waiting for destruction) and its
// registered method of that name; {null, null} otherwise.
struct BoundMethod {
    Component* target = nullptr;
    const MethodInfo* method = nullptr;
};
BoundMethod ResolveBoundMethod(const Handle<Component>& target, std::string_view method);

// Runs a list of click bindings and plain callbacks; the same binding added twice runs once.
class ClickList {
  public:
    // False (with a warning) when the target's type has no method of that name.
    bool Add(Component& target, std::string_view method);
    void Remove(const Component& target, std::string_view method);
    std::size_t AddCallback(std::function<void()> callback);
    void Clear();
    const std::vector<ClickBinding>& Bindings() const { return mBindings; }
    std::size_t CallbackCount() const { return mCallbacks.size(); }
    // Calls every binding whose target still lives, then the callbacks, in the order added.
    void Run(GameObject* source) const;

  private:
    std::vector<ClickBinding> mBindings;
    std::vector<std::function<void()>> mCallbacks;
};

// A button: the widget on its object (or `target`) receives the touches and shows the state
// look: a sprite name and a colour per state (normal, hover, pressed, disabled). A click runs the
// click list. Two ways to switch it off:
//  - SetInteractable(false) (the disabled state): shows the disabled look, clicks do nothing;
//  - SetEnabled(false) on the component: clicks do nothing, the look stays as it was.
// Either way the touch stops at the button.
class Button : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.Button";
    static void Describe(TypeBuilder<Button>& type);

    enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool interactable);
    State CurrentState() const { return mState; }
    void SetState(State state);

    ClickList& OnClick() { return mOnClick; }
    bool AddClick(Component& target, std::string_view method) {
        return mOnClick.Add(target, method);
    }
    // What a tap does: runs the click list when the button is interactable and enabled.
    void Click();

    // The widget that shows the state (the one on the button's object unless set).
    Widget* TargetWidget() const;
    void SetTargetWidget(Widget* widget) { mTarget = Handle<Widget>(widget); }

    void SetStateSprite(State state, std::string spriteName);
    const std::string& StateSprite(State state) const;
    void SetStateColor(State state, Color color);
    Color StateColor(State state) const;

    void OnUiPress(bool pressed) override;
    void OnUiClick() override;

  protected:
    void OnCreate() override;
    void OnEnable() override;

  private:
    void ApplyLook();

    bool mInteractable = true;
    State mState = State::Normal;
    Handle<Widget> mTarget;
    std::string mSprites[4];
    Color mColors[4] = {colors::kWhite, colors::kWhite, Color{200, 200, 200, 255},
                        Color{128, 128, 128, 255}};
    bool mApplyColors = true;
    ClickList mOnClick;
};

}  // namespace engine
