#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pallamore {

// An optional value kept on the heap, with value semantics (copies copy the value). One pointer
// wide, so that records that hold no unknown fields stay small.
template <class T>
class HeapOptional {
  public:
    HeapOptional() = default;
    HeapOptional(const HeapOptional& other)
        : mValue(other.mValue ? std::make_unique<T>(*other.mValue) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other) {
            mValue = other.mValue ? std::make_unique<T>(*other.mValue) : nullptr;
        }
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    bool has_value() const { return mValue != nullptr; }
    explicit operator bool() const { return mValue != nullptr; }
    T& operator*() { return *mValue; }
    const T& operator*() const { return *mValue; }
    T* operator->() { return mValue.get(); }
    const T* operator->() const { return mValue.get(); }
    T& emplace() {
        mValue = std::make_unique<T>();
        return *mValue;
    }
    void reset() { mValue.reset(); }

    bool operator==(const HeapOptional& other) const {
        if (!mValue || !other.mValue) {
            return !mValue && !other.mValue;
        }
        return *mValue == *other.mValue;
    }

  private:
    std::unique_ptr<T> mValue;
};

// The part every record shares: the buffer of the fields that the reader met and did not know,
// each kept as its field header and value in wire form, in the order met. The writer emits them
// again after the record's known fields. Absent until the first unknown field.
//
// Every record declares an empty default constructor of its own (`MsgX() {}`): a
// value-initialised record, such as a new list element, then only gets its members' defaults
// instead of being zero-filled as a whole first.
struct ExtensibleRecord {
    HeapOptional<std::vector<std::uint8_t>> extensionObject;

    // The unknown-field buffer; created empty first when it is missing and createIfMissing is
    // true. Null when there is none and createIfMissing is false.
    std::vector<std::uint8_t>* GetExtensionObject(bool createIfMissing) {
        if (!extensionObject && createIfMissing) {
            extensionObject.emplace();
        }
        return extensionObject ? &*extensionObject : nullptr;
    }
    const std::vector<std::uint8_t>* GetExtensionObject() const {
        return extensionObject ? &*extensionObject : nullptr;
    }

    bool operator==(const ExtensibleRecord&) const = default;
};

}  // namespace pallamore
