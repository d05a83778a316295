#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pallamore {

// The outcome of an operation that gives no value: success, or an error text. A failure always
// carries a text ("unknown error" when it was given none).
class Status {
  public:
    Status() = default;  // success
    static Status Success() { return Status(); }
    static Status Failure(std::string message) {
        Status status;
        status.mFailed = true;
        status.mError = message.empty() ? std::string(kUnknownError) : std::move(message);
        return status;
    }

    bool Ok() const { return !mFailed; }
    explicit operator bool() const { return !mFailed; }
    // The error text; "" on success.
    const std::string& Error() const { return mError; }

    static constexpr const char* kUnknownError = "unknown error";

  private:
    bool mFailed = false;
    std::string mError;
};

// A value or an error text (never empty on failure, as with Status).
template <class T>
class Expected {
  public:
    Expected(T value) : mValue(std::move(value)) {}
    static Expected Failure(std::string message) { return Expected(std::move(message), 0); }

    bool HasValue() const { return mValue.has_value(); }
    explicit operator bool() const { return mValue.has_value(); }

    // The value; only valid when HasValue().
    T& Value() & { return *mValue; }
    const T& Value() const& { return *mValue; }
    T&& Value() && { return std::move(*mValue); }
    T& operator*() & { return *mValue; }
    const T& operator*() const& { return *mValue; }
    T&& operator*() && { return std::move(*mValue); }
    T* operator->() { return &*mValue; }
    const T* operator->() const { return &*mValue; }

    // The error text; "" when there is a value.
    const std::string& Error() const { return mError; }

    // The status alone (the value dropped).
    Status ToStatus() const { return mValue ? Status() : Status::Failure(mError); }

  private:
    Expected(std::string message, int)
        : mError(message.empty() ? std::string(Status::kUnknownError) : std::move(message)) {}

    std::optional<T> mValue;
    std::string mError;
};

}  // namespace pallamore
