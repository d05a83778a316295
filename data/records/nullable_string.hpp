#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pallamore {

// A text field of a record that tells null apart from "". Null is a string field that was never
// given a value (the "null means absent" fields start that way); "" is an empty text. A null
// string reads as "" through Str() and View().
class NullableString {
  public:
    NullableString() = default;  // null
    NullableString(std::nullptr_t) {}
    // "" (the default of most string fields) costs nothing beyond the empty string
    [[gnu::always_inline]] NullableString(const char* text) : mNull(text == nullptr) {
        if (text != nullptr && *text != '\0') {
            mValue.assign(text);
        }
    }
    NullableString(std::string text) : mValue(std::move(text)), mNull(false) {}
    NullableString(std::string_view text) : mValue(text), mNull(false) {}

    static NullableString Null() { return NullableString(); }

    bool IsNull() const { return mNull; }
    bool IsNullOrEmpty() const { return mNull || mValue.empty(); }
    bool empty() const { return mValue.empty(); }
    std::size_t size() const { return mValue.size(); }

    // The text; "" when null.
    const std::string& Str() const { return mValue; }
    std::string_view View() const { return mValue; }
    const char* c_str() const { return mValue.c_str(); }

    void SetNull() {
        mValue.clear();
        mNull = true;
    }
    void Assign(const char* data, std::size_t length) {
        if (length > mValue.capacity()) {
            mValue = std::string(data, length);  // allocated once at its size
        } else {
            mValue.assign(data, length);
        }
        mNull = false;
    }

    bool operator==(const NullableString& other) const = default;
    bool operator==(std::string_view text) const { return !mNull && mValue == text; }
    bool operator==(const std::string& text) const { return !mNull && mValue == text; }
    bool operator==(const char* text) const {
        return text == nullptr ? mNull : (!mNull && mValue == text);
    }

  private:
    std::string mValue;
    bool mNull = true;
};

}  // namespace pallamore
