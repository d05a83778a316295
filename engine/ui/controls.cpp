/*
 * Implements a slider, a text input and a grid that lays out child objects. Touches and typing end
 * in the same SetValue that code calls, which limits the value, stops if nothing changed, and
 * otherwise stores it, redraws and runs the change list before the callbacks. Text inputs share
 * one text focus held by the UI system, so selecting one deselects another. The grid keeps no
 * record of its children and works out their positions anew on each pass.
 */
#include "engine/ui/controls.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/system/preferences.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

// ---- Slider ------------------------------------------------------------------------------------

void Slider::Describe(TypeBuilder<Slider>& type) {
    type.Field("value", &Slider::mValue)
        .Field("steps", &Slider::mSteps)
        .Field("foreground", &Slider::mForeground)
        .Field("thumb", &Slider::mThumb);
}

void Slider::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* widget = GetComponent<Widget>()) {
        widget->SetTouchable(true);
    }
    // The width at creation counts as 100%. It must be read before ApplyLook, which narrows the
    // widget and would otherwise leave a shrunken width as the full one.
    if (Widget* foreground = mForeground.Get()) {
        mFullWidth = foreground->Width();
    }
    mValue = std::clamp(mValue, 0.0f, 1.0f);
    ApplyLook();
}

void Slider::SetValue(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    // Rounds to the nearest step: 5 steps are 0.25 apart, so 0.6 becomes 0.5. Below 2 steps the
    // value stays continuous, and the division by steps - 1 never meets zero.
    if (mSteps >= 2) {
        const float step = 1.0f / static_cast<float>(mSteps - 1);
        value = std::round(value / step) * step;
    }
    // A drag that stays within one step ends here and notifies nobody.
    if (value == mValue) {
        return;
    }
    mValue = value;
    ApplyLook();
    mOnChange.Run(&Owner());
    // Iterates over a copy, so a callback may add another one without invalidating the loop; the
    // new one first runs at the next change. Each call reads mValue afresh, so after a callback
    // sets the slider again, the later ones get the newer value.
    const auto callbacks = mCallbacks;
    for (const auto& callback : callbacks) {
        callback(mValue);
    }
}

void Slider::ApplyLook() {
    Widget* track = GetComponent<Widget>();
    if (Widget* foreground = mForeground.Get()) {
        if (auto* sprite = dynamic_cast<Sprite*>(foreground);
            sprite != nullptr && sprite->GetSpriteType() == SpriteType::Filled) {
            sprite->SetFillAmount(mValue);
        } else if (mFullWidth > 0.0f) {
            foreground->SetWidth(mFullWidth * mValue);
        }
    }
    if (GameObject* thumb = mThumb.Get(); thumb != nullptr && track != nullptr) {
        const auto corners = track->LocalCorners();
        Vec3 position = thumb->LocalPosition();
        // Interpolates between the x of two opposite track corners: from -100 to 100, a value of
        // 0.25 puts the thumb at -50. Its y and z are kept.
        position.x = corners[0].x + (corners[2].x - corners[0].x) * mValue;
        thumb->SetLocalPosition(position);
    }
}

void Slider::SetFromScreen(Vec2 screenPoint) {
    const Widget* track = GetComponent<Widget>();
    if (track == nullptr) {
        return;
    }
    const RectF rect = track->ScreenRect();
    if (rect.width <= 0.0f) {
        return;
    }
    // A drag past either end gives a share outside 0 to 1, which SetValue clamps. For a track
    // starting at 100 and 200 wide, x 150 gives 0.25.
    SetValue((screenPoint.x - rect.x) / rect.width);
}

void Slider::OnUiPress(bool pressed) {
    if (pressed) {
        SetFromScreen(GetWorld().Input().PointerPosition());
    }
}

// Uses the pointer's position rather than adding up deltas, so rounding to steps cannot make the
// value drift away from the finger.
void Slider::OnUiDrag(Vec2 delta) {
    (void)delta;
    SetFromScreen(GetWorld().Input().PointerPosition());
}

// ---- TextInput
// -----------------------------------------------------------------------------------

void TextInput::Describe(TypeBuilder<TextInput>& type) {
    // Submit is registered as a method so that a click list can bind to it by name.
    type.Field("value", &TextInput::mValue)
        .Field("placeholder", &TextInput::mPlaceholder)
        .Field("placeholderColor", &TextInput::mPlaceholderColor)
        .Field("savedAs", &TextInput::mSavedAs)
        .Field("characterLimit", &TextInput::mCharacterLimit)
        .Field("label", &TextInput::mLabel)
        .Method("Submit", &TextInput::Submit);
}

Label* TextInput::GetLabel() const {
    if (Label* label = mLabel.Get()) {
        return label;
    }
    return GetComponentInChildren<Label>(true);
}

void TextInput::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* widget = GetComponent<Widget>()) {
        widget->SetTouchable(true);
    }
    // Must come before UpdateLabel, which may paint the label in the placeholder colour; that
    // colour would then be kept as the text colour.
    if (Label* label = GetLabel()) {
        mTextColor = label->GetColor();
    }
    // A saved value replaces the described one. It is assigned directly, so neither the character
    // limit nor the change callbacks apply here.
    if (!mSavedAs.empty() && DefaultPreferences().HasKey(mSavedAs)) {
        mValue = DefaultPreferences().GetString(mSavedAs);
    }
    UpdateLabel();
}

namespace {

// Cuts UTF-8 text to at most `limit` characters.
std::string LimitCharacters(std::string text, int limit) {
    if (limit <= 0) {
        return text;
    }
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. With
        // limit 2, "aéb" (4 bytes) is cut at the third character's first byte, index 3, leaving
        // "aé" whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == limit) {
                text.resize(i);
                break;
            }
            ++count;
        }
    }
    return text;
}

}  // namespace

void TextInput::SetValue(std::string value) {
    value = LimitCharacters(std::move(value), mCharacterLimit);
    // Typing at the character limit usually lands here: the label is refreshed, but nothing is
    // saved or notified.
    if (value == mValue) {
        UpdateLabel();
        return;
    }
    mValue = std::move(value);
    // Written before the change list and callbacks run, so they find the new value in the
    // preferences.
    if (!mSavedAs.empty()) {
        DefaultPreferences().SetString(mSavedAs, mValue);
    }
    UpdateLabel();
    mOnChange.Run(&Owner());
    const auto callbacks = mChangeCallbacks;
    for (const auto& callback : callbacks) {
        callback(mValue);
    }
}

void TextInput::SetPlaceholder(std::string text) {
    mPlaceholder = std::move(text);
    UpdateLabel();
}

void TextInput::SetSelected(bool selected) {
    const bool changed = selected != mSelected;
    UiSystem& ui = UiSystem::Of(GetWorld());
    if (selected) {
        // The previous holder is read before the focus is replaced. It is deselected only after
        // the focus has moved here, and that nested call passes false, so it goes no deeper.
        GameObject* previous = ui.TextFocus();
        ui.SetTextFocus(&Owner());
        if (previous != nullptr && previous != &Owner()) {
            if (TextInput* other = previous->GetComponent<TextInput>()) {
                other->SetSelected(false);
            }
        }
    } else {
        ui.ReleaseTextFocus(Owner());
    }
    mSelected = selected;
    UpdateLabel();
    // Selecting an already selected input renews the focus and label but does not run the
    // callbacks again.
    if (changed) {
        const auto callbacks = mSelectCallbacks;
        for (const auto& callback : callbacks) {
            callback(selected);
        }
    }
}

// Edits a copy and calls SetValue once, so a longer text causes at most one change notification.
// The limit applies to the end result: with limit 2 and value "ab", typing "c\b" leaves "ab".
void TextInput::TypeText(std::string_view text) {
    std::string value = mValue;
    for (const char c : text) {
        if (c == '\b') {
            // Remove the last UTF-8 character.
            while (!value.empty() && (static_cast<unsigned char>(value.back()) & 0xC0) == 0x80) {
                value.pop_back();
            }
            // The continuation bytes are gone, so this drops the character's first byte. An empty
            // value stays empty.
            if (!value.empty()) {
                value.pop_back();
            }
        } else {
            value.push_back(c);
        }
    }
    SetValue(std::move(value));
}

void TextInput::OnUiTextEntry(const TextEntry& entry) {
    if (!mSelected) {
        return;
    }
    switch (entry.kind) {
        case TextEntry::Kind::Text: {
            // Typed text never edits: control characters (a pasted line break, a backspace
            // byte) are dropped. Bytes of multi-byte characters are all 0x80 or above.
            std::string text;
            text.reserve(entry.text.size());
            for (const char c : entry.text) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte >= 0x20 && byte != 0x7F) {
                    text.push_back(c);
                }
            }
            if (!text.empty()) {
                TypeText(text);
            }
            break;
        }
        case TextEntry::Kind::Backspace:
            TypeText("\b");
            break;
        case TextEntry::Kind::Return:
            Submit();
            break;
    }
}

void TextInput::Submit() {
    // Deselects first, so a submit callback can select this or another input without that being
    // undone afterwards.
    SetSelected(false);
    const auto callbacks = mSubmitCallbacks;
    for (const auto& callback : callbacks) {
        callback(mValue);
    }
}

void TextInput::UpdateLabel() {
    Label* label = GetLabel();
    if (label == nullptr) {
        return;
    }
    // An empty input that is selected takes the other branch and shows just the caret, in the text
    // colour.
    if (mValue.empty() && !mSelected) {
        label->SetText(mPlaceholder);
        label->SetColor(mPlaceholderColor);
    } else {
        // While it has the focus the input shows where typing goes: a caret after the text.
        label->SetText(mSelected ? mValue + std::string(kCaret) : mValue);
        label->SetColor(mTextColor);
    }
}

// ---- Grid
// -------------------------------------------------------------------------------------------

void Grid::Describe(TypeBuilder<Grid>& type) {
    type.Field("cellWidth", &Grid::mCellWidth)
        .Field("cellHeight", &Grid::mCellHeight)
        .Field("maxPerLine", &Grid::mMaxPerLine)
        .Field("arrangement", &Grid::mArrangement)
        .Field("hideInactive", &Grid::mHideInactive)
        .Method("Reposition", &Grid::Reposition);
}

// Moves nothing by itself; the new size shows at the next Reposition.
void Grid::SetCellSize(float width, float height) {
    mCellWidth = width;
    mCellHeight = height;
}

void Grid::OnStart() {
    Reposition();
}

// Several requests made before an update are served by one pass.
void Grid::OnUpdate() {
    if (mRepositionNow) {
        mRepositionNow = false;
        Reposition();
    }
}

void Grid::Reposition() {
    int index = 0;
    for (GameObject* child : Owner().Children()) {
        // Skipped children do not advance the index, so they leave no gap in the grid.
        if (mHideInactive && !child->ActiveSelf()) {
            continue;
        }
        int along = index;
        int across = 0;
        if (mMaxPerLine > 0) {
            along = index % mMaxPerLine;
            across = index / mMaxPerLine;
        }
        const int column = mArrangement == 0 ? along : across;
        const int row = mArrangement == 0 ? across : along;
        Vec3 position = child->LocalPosition();
        position.x = static_cast<float>(column) * mCellWidth;
        position.y = -static_cast<float>(row) * mCellHeight;
        child->SetLocalPosition(position);
        ++index;
    }
}

}  // namespace engine
