#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// A slider: a value in [0, 1] (in `steps` equal steps when steps >= 2) set by touching or
// dragging along the widget on its object. The foreground widget shows the value (a filled
// sprite's fill amount, any other widget's width as a share of its full width); the thumb object
// moves along. Every change runs the change list and callbacks with the new value.
class Slider : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.Slider";
    static void Describe(TypeBuilder<Slider>& type);

    float Value() const { return mValue; }
    void SetValue(float value);
    int Steps() const { return mSteps; }

    ClickList& OnChange() { return mOnChange; }
    void AddChangeCallback(std::function<void(float)> callback) {
        mCallbacks.push_back(std::move(callback));
    }

    void OnUiPress(bool pressed) override;
    void OnUiDrag(Vec2 delta) override;

  protected:
    void OnCreate() override;

  private:
    void SetFromScreen(Vec2 screenPoint);
    void ApplyLook();

    float mValue = 0.0f;
    int mSteps = 0;
    Handle<Widget> mForeground;
    Handle<GameObject> mThumb;
    float mFullWidth = 0.0f;
    ClickList mOnChange;
    std::vector<std::function<void(float)>> mCallbacks;
};

// A text input: a value shown in its label (or the placeholder text in the placeholder colour
// while empty and not selected), a change list and callbacks on every change, an optional
// character limit and a persisted value: with `savedAs` set, the value is read from the
// preference store under that key when created and written there on every change.
//
// While selected it holds the UI system's text focus (one input at a time: selecting another
// deselects this one), shows a caret after its text, and the keyboard types into it: text is
// appended (control characters dropped, the limit applies), Backspace removes the last whole
// character, Return submits.
class TextInput : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.TextInput";
    // Shown after the text while the input has the focus (the label only; not in the value).
    static constexpr std::string_view kCaret = "|";
    static void Describe(TypeBuilder<TextInput>& type);

    const std::string& Value() const { return mValue; }
    void SetValue(std::string value);
    const std::string& Placeholder() const { return mPlaceholder; }
    void SetPlaceholder(std::string text);
    const std::string& SavedAs() const { return mSavedAs; }
    int CharacterLimit() const { return mCharacterLimit; }
    void SetCharacterLimit(int limit) { mCharacterLimit = limit; }

    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected);
    // Typing: appends at the end (the limit applies); "\b" removes the last character.
    void TypeText(std::string_view text);
    // Ends the input: runs the submit callbacks and deselects.
    void Submit();

    ClickList& OnChange() { return mOnChange; }
    void AddChangeCallback(std::function<void(const std::string&)> callback) {
        mChangeCallbacks.push_back(std::move(callback));
    }
    void AddSubmitCallback(std::function<void(const std::string&)> callback) {
        mSubmitCallbacks.push_back(std::move(callback));
    }
    // Runs with the new state whenever the input gains or loses the focus.
    void AddSelectCallback(std::function<void(bool selected)> callback) {
        mSelectCallbacks.push_back(std::move(callback));
    }

    Label* GetLabel() const;
    void OnUiClick() override { SetSelected(true); }
    void OnUiTextEntry(const TextEntry& entry) override;

  protected:
    void OnCreate() override;

  private:
    void UpdateLabel();

    std::string mValue;
    std::string mPlaceholder;
    Color mPlaceholderColor{160, 160, 160, 255};
    Color mTextColor = colors::kWhite;
    std::string mSavedAs;
    int mCharacterLimit = 0;
    bool mSelected = false;
    Handle<Label> mLabel;
    ClickList mOnChange;
    std::vector<std::function<void(const std::string&)>> mChangeCallbacks;
    std::vector<std::function<void(const std::string&)>> mSubmitCallbacks;
    std::vector<std::function<void(bool)>> mSelectCallbacks;
};

// Arranges the active children in cells of cellWidth x cellHeight, in sibling order, starting at
// the object's origin and going right then down (arrangement 0) or down then right (1), with at
// most `maxPerLine` per line (0 = one line).
class Grid : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.Grid";
    static void Describe(TypeBuilder<Grid>& type);

    float CellWidth() const { return mCellWidth; }
    float CellHeight() const { return mCellHeight; }
    void SetCellSize(float width, float height);
    void Reposition();
    // Reposition at the next frame.
    void SetRepositionNow() { mRepositionNow = true; }

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    float mCellWidth = 200.0f;
    float mCellHeight = 200.0f;
    int mMaxPerLine = 0;
    int mArrangement = 0;
    bool mHideInactive = true;
    bool mRepositionNow = false;
};

}  // namespace engine
