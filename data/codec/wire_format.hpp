#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The low-level wire format: varints, fixed-width values and a growing output buffer. Used by the
// codec's generated routines (data/codec/record_codec.hpp); not needed by callers of the codec.

namespace pallamore::wire {

inline constexpr std::uint32_t kVarint = 0;
inline constexpr std::uint32_t kFixed64 = 1;
inline constexpr std::uint32_t kLengthDelimited = 2;
inline constexpr std::uint32_t kStartGroup = 3;
inline constexpr std::uint32_t kEndGroup = 4;
inline constexpr std::uint32_t kFixed32 = 5;

inline constexpr int kMaxDepth = 100;
inline constexpr std::uint32_t kMaxFieldNumber = (1u << 29) - 1;

constexpr std::size_t VarintSize(std::uint64_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

inline std::uint8_t* PutVarint(std::uint8_t* out, std::uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

inline std::uint8_t* PutFixed32(std::uint8_t* out, std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, 4);
    } else {
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    return out + 4;
}

inline std::uint32_t GetFixed32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, in, 4);
    } else {
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
        }
    }
    return value;
}

inline std::uint64_t GetFixed64(const std::uint8_t* in) {
    return static_cast<std::uint64_t>(GetFixed32(in)) |
           (static_cast<std::uint64_t>(GetFixed32(in + 4)) << 32);
}

inline void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    std::uint8_t bytes[10];
    std::uint8_t* end = PutVarint(bytes, value);
    out.insert(out.end(), bytes, end);
}

// The output of one write: a growing buffer of its own (grown without zero-filling), handed to
// the caller's vector by Finish(); the caller's vector is not touched before that. The buffer
// is kept for the next write on the same thread (up to kKeptCapacity), so that repeated writes
// do not grow it again; nothing is shared between threads.
class Writer {
  public:
    static constexpr std::size_t kKeptCapacity = std::size_t{8} << 20;

    Writer() {
        Spare& spare = ThreadSpare();
        mBuffer = spare.buffer;
        mCapacity = spare.capacity;
        spare.buffer = nullptr;
        spare.capacity = 0;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        Spare& spare = ThreadSpare();
        if (spare.buffer == nullptr && mCapacity <= kKeptCapacity) {
            spare.buffer = mBuffer;
            spare.capacity = mCapacity;
        } else {
            std::free(mBuffer);
        }
    }

    [[gnu::always_inline]] void Ensure(std::size_t count) {
        if (mCapacity - mPos < count) {
            Grow(count);
        }
    }
    std::uint8_t* Cursor() { return mBuffer + mPos; }
    void Advance(std::uint8_t* newCursor) { mPos = static_cast<std::size_t>(newCursor - mBuffer); }
    // Bytes written so far.
    std::size_t Position() const { return mPos; }

    void PutVarint(std::uint64_t value) {
        Ensure(10);
        Advance(wire::PutVarint(Cursor(), value));
    }
    void PutBytes(const void* data, std::size_t size) {
        Ensure(size);
        if (size != 0) {
            std::memcpy(Cursor(), data, size);
        }
        mPos += size;
    }

    // A length-prefixed block: reserves one byte for the length, and moves the body when its
    // length needs more.
    std::size_t BeginBlock() {
        Ensure(1);
        return mPos++;
    }
    [[gnu::always_inline]] void EndBlock(std::size_t lengthAt) {
        const std::size_t length = mPos - lengthAt - 1;
        if (length < 0x80) {
            mBuffer[lengthAt] = static_cast<std::uint8_t>(length);
            return;
        }
        MoveBlock(lengthAt, length);
    }

    // Appends what was written to `dest`.
    void Finish(std::vector<std::uint8_t>& dest) const {
        if (mPos != 0) {
            dest.insert(dest.end(), mBuffer, mBuffer + mPos);
        }
    }

  private:
    [[gnu::noinline]] void MoveBlock(std::size_t lengthAt, std::size_t length) {
        const std::size_t lengthSize = VarintSize(length);
        Ensure(lengthSize - 1);
        std::uint8_t* base = mBuffer + lengthAt;
        std::memmove(base + lengthSize, base + 1, length);
        wire::PutVarint(base, length);
        mPos += lengthSize - 1;
    }

    [[gnu::noinline]] void Grow(std::size_t count) {
        std::size_t capacity = mCapacity * 2;
        if (capacity < mPos + count) {
            capacity = mPos + count;
        }
        if (capacity < 1024) {
            capacity = 1024;
        }
        void* grown = std::realloc(mBuffer, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        mBuffer = static_cast<std::uint8_t*>(grown);
        mCapacity = capacity;
    }

    struct Spare {
        std::uint8_t* buffer = nullptr;
        std::size_t capacity = 0;
        Spare() = default;
        Spare(const Spare&) = delete;
        Spare& operator=(const Spare&) = delete;
        ~Spare() { std::free(buffer); }
    };
    static Spare& ThreadSpare() {
        thread_local Spare spare;
        return spare;
    }

    std::uint8_t* mBuffer = nullptr;
    std::size_t mPos = 0;
    std::size_t mCapacity = 0;
};

// The input of one read: a cursor and the end of the message being read. Every read checks the
// end; a failure records the first error text and returns false.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size)
        : mBegin(data), mPtr(data), mLimit(data + size) {}

    bool AtLimit() const { return mPtr >= mLimit; }
    std::size_t Remaining() const { return static_cast<std::size_t>(mLimit - mPtr); }
    std::size_t Offset() const { return static_cast<std::size_t>(mPtr - mBegin); }
    const std::uint8_t* Cursor() const { return mPtr; }
    const std::uint8_t* Limit() const { return mLimit; }
    void SetLimit(const std::uint8_t* limit) { mLimit = limit; }
    void Skip(std::size_t count) { mPtr += count; }

    // A copy that scans ahead without moving this reader.
    Reader Peek() const {
        Reader copy(mBegin, 0);
        copy.mPtr = mPtr;
        copy.mLimit = mLimit;
        return copy;
    }

    // One- and two-byte varints (most field headers, lengths and small numbers) inline.
    [[gnu::always_inline]] bool ReadVarint(std::uint64_t& value) {
        if (mPtr < mLimit) {
            const std::uint8_t first = *mPtr;
            if (first < 0x80) {
                value = first;
                ++mPtr;
                return true;
            }
            if (mLimit - mPtr >= 2 && mPtr[1] < 0x80) {
                value = (first & 0x7Fu) | (static_cast<std::uint64_t>(mPtr[1]) << 7);
                mPtr += 2;
                return true;
            }
        }
        return ReadVarintSlow(value);
    }
    bool ReadFixed32(std::uint32_t& value) {
        if (Remaining() < 4) {
            return Fail("truncated input: a fixed32 value runs past the end of its message");
        }
        value = GetFixed32(mPtr);
        mPtr += 4;
        return true;
    }
    bool ReadFixed64(std::uint64_t& value) {
        if (Remaining() < 8) {
            return Fail("truncated input: a fixed64 value runs past the end of its message");
        }
        value = GetFixed64(mPtr);
        mPtr += 8;
        return true;
    }
    // A length prefix; it must fit in what remains of the current message.
    [[gnu::always_inline]] bool ReadLength(std::size_t& length) {
        std::uint64_t value = 0;
        if (ReadVarint(value) && value <= Remaining()) {
            length = static_cast<std::size_t>(value);
            return true;
        }
        return FailLength(value);
    }

    [[gnu::always_inline]] bool EnterNested() { return ++mDepth <= kMaxDepth || FailDepth(); }
    void LeaveNested() { --mDepth; }

    // Records `message` with the byte offset where it happened.
    bool Fail(const std::string& message) {
        if (!mFailed) {
            mFailed = true;
            mError = "invalid input at byte " + std::to_string(Offset()) + ": " + message;
        }
        return false;
    }
    // Records `message` as it is.
    bool FailWith(std::string message) {
        if (!mFailed) {
            mFailed = true;
            mError = std::move(message);
        }
        return false;
    }
    const std::string& Error() const { return mError; }

  private:
    // After a failed varint (already recorded) or a length past the end of the message.
    [[gnu::noinline]] bool FailLength(std::uint64_t value) {
        if (mFailed) {
            return false;
        }
        return Fail("truncated input: a length of " + std::to_string(value) + " exceeds the " +
                    std::to_string(Remaining()) + " bytes left in its message");
    }

    [[gnu::noinline]] bool FailDepth() {
        return Fail("messages nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }

    [[gnu::noinline]] bool ReadVarintSlow(std::uint64_t& value) {
        if (Remaining() >= 10) {
            // no byte of it can lie past the end: no bounds check per byte
            std::uint64_t result = 0;
            for (int i = 0; i < 10; ++i) {
                const std::uint8_t byte = mPtr[i];
                if (i == 9 && byte > 1) {
                    mPtr += 10;
                    return Fail("a varint holds more than 64 bits");
                }
                result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
                if (byte < 0x80) {
                    value = result;
                    mPtr += i + 1;
                    return true;
                }
            }
            mPtr += 10;
            return Fail("a varint is longer than 10 bytes");
        }
        std::uint64_t result = 0;
        for (int i = 0; i < 10; ++i) {
            if (mPtr >= mLimit) {
                return Fail("truncated input: a varint runs past the end of its message");
            }
            const std::uint8_t byte = *mPtr++;
            if (i == 9 && byte > 1) {
                return Fail("a varint holds more than 64 bits");
            }
            result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) {
                value = result;
                return true;
            }
        }
        return Fail("a varint is longer than 10 bytes");
    }

    const std::uint8_t* mBegin;
    const std::uint8_t* mPtr;
    const std::uint8_t* mLimit;
    int mDepth = 0;
    bool mFailed = false;
    std::string mError;
};

}  // namespace pallamore::wire
