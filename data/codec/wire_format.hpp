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

// As PutVarint, for a destination with room for ten bytes (of which it may overwrite eight past
// the varint's end): a value of three to eight bytes is spread into its 7-bit groups and stored at
// once, without a branch per byte.
[[gnu::always_inline]] inline std::uint8_t* PutVarintRoomy(std::uint8_t* out, std::uint64_t value) {
    if (value < 0x80) {
        *out = static_cast<std::uint8_t>(value);
        return out + 1;
    }
    if (value < 0x4000) {
        out[0] = static_cast<std::uint8_t>(value | 0x80);
        out[1] = static_cast<std::uint8_t>(value >> 7);
        return out + 2;
    }
    if (value >= (std::uint64_t{1} << 56)) [[unlikely]] {
        return PutVarint(out, value);
    }
    std::uint64_t word = value;
    word = ((word << 4) & 0x0FFFFFFF00000000u) | (word & 0x000000000FFFFFFFu);
    word = ((word << 2) & 0x3FFF00003FFF0000u) | (word & 0x00003FFF00003FFFu);
    word = ((word << 1) & 0x7F007F007F007F00u) | (word & 0x007F007F007F007Fu);
    // The highest set bit lies in the last byte (`word` is not 0): every byte gets the
    // continuation bit, and the last one has it taken off again.
    const auto top = static_cast<unsigned>(63 - __builtin_clzll(word));
    word |= 0x8080808080808080u;
    word ^= std::uint64_t{0x80} << (top & 0x38u);
    if constexpr (std::endian::native != std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, 8);
    return out + (top >> 3) + 1;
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

// Copies `size` bytes (from sizeof(Word) to twice that) as two words that overlap in the middle.
template <class Word>
[[gnu::always_inline]] inline void CopyAsTwoWords(std::uint8_t* out, const std::uint8_t* from,
                                                  std::size_t size) {
    Word head = 0;
    Word tail = 0;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
    std::memcpy(out, &head, sizeof(Word));
    std::memcpy(out + size - sizeof(Word), &tail, sizeof(Word));
}

// Copies `size` bytes; a short run (the common case: ids, names, paths) without a call.
[[gnu::always_inline]] inline std::uint8_t* PutBytes(std::uint8_t* out, const void* data,
                                                     std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    if (size > 16) {
        std::memcpy(out, from, size);
    } else if (size >= 8) {
        CopyAsTwoWords<std::uint64_t>(out, from, size);
    } else if (size >= 4) {
        CopyAsTwoWords<std::uint32_t>(out, from, size);
    } else if (size != 0) {
        out[0] = from[0];
        out[size / 2] = from[size / 2];
        out[size - 1] = from[size - 1];
    }
    return out + size;
}

// The output of one write: the end of the caller's vector, which the writer grows ahead of the
// cursor (by the size the caller expects at first, then doubling) and cuts back to what was
// written when it finishes; unless it finishes, the vector is cut back to where it began, so a
// failed write leaves it as it was.
//
// The writer holds only the buffer: the write routines keep the cursor in a register, passing it
// in and getting it back, and make room through Reserve(), which returns the cursor in the grown
// buffer (a position kept across a call that may grow the buffer is an offset from the start of
// this write: OffsetOf()).
class Writer {
  public:
    Writer(std::vector<std::uint8_t>& dest, std::size_t expected)
        : mDest(dest), mStart(dest.size()) {
        Resize(mStart + (expected > 64 ? expected : 64));
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        if (!mFinished) {
            mDest.resize(mStart);
        }
    }

    // The cursor of an empty output.
    std::uint8_t* Start() const { return mBase; }
    // Room for `count` bytes at `cursor`; the cursor to go on with.
    [[gnu::always_inline]] std::uint8_t* Reserve(std::uint8_t* cursor, std::size_t count) {
        if (static_cast<std::size_t>(mEnd - cursor) < count) [[unlikely]] {
            return Grow(cursor, count);
        }
        return cursor;
    }
    std::size_t OffsetOf(const std::uint8_t* cursor) const {
        return static_cast<std::size_t>(cursor - mBase);
    }

    // A length-prefixed block is begun with one byte left for its length at offset `lengthAt`;
    // closing it with the cursor at the body's end places the length there, moving the body when
    // its length needs more bytes. Returns the cursor after the body.
    [[gnu::always_inline]] std::uint8_t* CloseBlock(std::size_t lengthAt, std::uint8_t* cursor) {
        std::uint8_t* at = mBase + lengthAt;
        const auto length = static_cast<std::size_t>(cursor - at - 1);
        if (length < 0x80) [[likely]] {
            *at = static_cast<std::uint8_t>(length);
            return cursor;
        }
        return MoveBlock(lengthAt, length, cursor);
    }

    // Keeps what was written up to `cursor` in the vector; returns its size.
    std::size_t Finish(const std::uint8_t* cursor) {
        const std::size_t size = OffsetOf(cursor);
        mDest.resize(mStart + size);
        mFinished = true;
        return size;
    }

  private:
    [[gnu::noinline]] std::uint8_t* MoveBlock(std::size_t lengthAt, std::size_t length,
                                              std::uint8_t* cursor) {
        const std::size_t lengthSize = VarintSize(length);
        cursor = Reserve(cursor, lengthSize - 1);
        std::uint8_t* base = mBase + lengthAt;
        std::memmove(base + lengthSize, base + 1, length);
        wire::PutVarint(base, length);
        return cursor + (lengthSize - 1);
    }

    [[gnu::noinline]] std::uint8_t* Grow(std::uint8_t* cursor, std::size_t count) {
        const std::size_t used = OffsetOf(cursor);
        std::size_t room = static_cast<std::size_t>(mEnd - mBase) * 2;
        if (room < used + count) {
            room = used + count;
        }
        Resize(mStart + room);
        return mBase + used;
    }

    void Resize(std::size_t size) {
        mDest.resize(size);
        mBase = mDest.data() + mStart;
        mEnd = mDest.data() + size;
    }

    std::vector<std::uint8_t>& mDest;
    std::size_t mStart;
    std::uint8_t* mBase = nullptr;  // where this write begins
    std::uint8_t* mEnd = nullptr;
    bool mFinished = false;
};

// The input of one read. The read routines keep their position in a register: each takes the
// cursor and the end of the message being read (`limit`) and returns the cursor after what it
// read, or null after a failure; the reader holds the whole input, the nesting depth and the
// first error text (with the byte offset where it happened).
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size)
        : mBegin(size != 0 ? data : kNothing), mEnd(mBegin + size) {}

    // Never null, also for an empty input: null is the routines' failure.
    const std::uint8_t* Begin() const { return mBegin; }
    const std::uint8_t* End() const { return mEnd; }

    // Varints: a one-byte one (most field headers, lengths and small numbers) and one of up to
    // eight bytes inline; the rest out of line. The eight bytes taken at once may reach past the
    // current message (not past the input); the varint itself must end within the message.
    [[gnu::always_inline]] const std::uint8_t* ReadVarint(const std::uint8_t* p,
                                                          const std::uint8_t* limit,
                                                          std::uint64_t& value) {
        if (p < limit && *p < 0x80) [[likely]] {
            value = *p;
            return p + 1;
        }
        // Two bytes (numbers up to 16383, the headers of fields 16 to 2047) without the word.
        if (limit - p >= 2 && p[1] < 0x80) {
            value = (std::uint64_t{p[0]} & 0x7F) | (std::uint64_t{p[1]} << 7);
            return p + 2;
        }
        if (mEnd - p >= 8) [[likely]] {
            std::uint64_t unpacked = 0;
            const std::size_t length = UnpackVarint(p, unpacked);
            if (length != 0 && length <= static_cast<std::size_t>(limit - p)) [[likely]] {
                value = unpacked;
                return p + length;
            }
        }
        // The result comes back by value: no variable of the caller has its address taken, so
        // the fast paths keep the value (often a field header) in a register.
        const SlowVarint slow = ReadVarintSlow(p, limit);
        value = slow.value;
        return slow.next;
    }
    const std::uint8_t* ReadFixed32(const std::uint8_t* p, const std::uint8_t* limit,
                                    std::uint32_t& value) {
        if (limit - p < 4) {
            return Fail(p, "truncated input: a fixed32 value runs past the end of its message");
        }
        value = GetFixed32(p);
        return p + 4;
    }
    const std::uint8_t* ReadFixed64(const std::uint8_t* p, const std::uint8_t* limit,
                                    std::uint64_t& value) {
        if (limit - p < 8) {
            return Fail(p, "truncated input: a fixed64 value runs past the end of its message");
        }
        value = GetFixed64(p);
        return p + 8;
    }
    // A length prefix; it must fit in what remains of the current message.
    [[gnu::always_inline]] const std::uint8_t* ReadLength(const std::uint8_t* p,
                                                          const std::uint8_t* limit,
                                                          std::size_t& length) {
        std::uint64_t value = 0;
        const std::uint8_t* next = ReadVarint(p, limit, value);
        if (next != nullptr && value <= static_cast<std::uint64_t>(limit - next)) [[likely]] {
            length = static_cast<std::size_t>(value);
            return next;
        }
        return FailLength(next, limit, value);
    }

    // Entering a nested message at `p`; false (recorded) when it nests too deep.
    [[gnu::always_inline]] bool EnterNested(const std::uint8_t* p) {
        return ++mDepth <= kMaxDepth || FailDepth(p);
    }
    void LeaveNested() { --mDepth; }

    // Records `message` with the byte offset of `p`; returns null.
    [[gnu::noinline]] const std::uint8_t* Fail(const std::uint8_t* p, const std::string& message) {
        if (!mFailed) {
            mFailed = true;
            mError = "invalid input at byte " + std::to_string(p - mBegin) + ": " + message;
        }
        return nullptr;
    }
    // Records `message` as it is; returns null.
    [[gnu::noinline]] const std::uint8_t* FailWith(std::string message) {
        if (!mFailed) {
            mFailed = true;
            mError = std::move(message);
        }
        return nullptr;
    }
    const std::string& Error() const { return mError; }

  private:
    static constexpr std::uint8_t kNothing[1] = {0};

    // After a failed varint (already recorded; `next` is null) or a length past the end of the
    // message.
    [[gnu::noinline]] const std::uint8_t* FailLength(const std::uint8_t* next,
                                                     const std::uint8_t* limit,
                                                     std::uint64_t value) {
        if (next == nullptr) {
            return nullptr;
        }
        return Fail(next, "truncated input: a length of " + std::to_string(value) +
                              " exceeds the " + std::to_string(limit - next) +
                              " bytes left in its message");
    }

    [[gnu::noinline]] bool FailDepth(const std::uint8_t* p) {
        Fail(p, "messages nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }

    // The varint at `p` when it ends within its first eight bytes (all of which must be
    // readable): its length, with the value in `value`; otherwise 0. The eight bytes are taken at
    // once and the 7-bit groups up to the first byte without the continuation bit packed together.
    [[gnu::always_inline]] static std::size_t UnpackVarint(const std::uint8_t* p,
                                                           std::uint64_t& value) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native != std::endian::little) {
            word = __builtin_bswap64(word);
        }
        const std::uint64_t stops = ~word & 0x8080808080808080u;
        if (stops == 0) {
            return 0;
        }
        // The bits up to the lowest stop (bit 7 of the last byte): the bytes of the varint.
        word &= stops ^ (stops - 1);
        word = ((word & 0x7F007F007F007F00u) >> 1) | (word & 0x007F007F007F007Fu);
        word = ((word & 0x3FFF00003FFF0000u) >> 2) | (word & 0x00003FFF00003FFFu);
        word = ((word & 0x0FFFFFFF00000000u) >> 4) | (word & 0x000000000FFFFFFFu);
        value = word;
        return static_cast<std::size_t>(std::countr_zero(stops) / 8) + 1;
    }

    struct SlowVarint {
        std::uint64_t value;
        const std::uint8_t* next;  // null after a failure
    };
    [[gnu::noinline]] SlowVarint ReadVarintSlow(const std::uint8_t* p, const std::uint8_t* limit) {
        std::uint64_t value = 0;
        if (limit - p >= 10) [[likely]] {
            // no byte of it can lie past the end: no bounds check per byte
            if (const std::size_t length = UnpackVarint(p, value)) {
                return {value, p + length};
            }
            std::uint64_t result = 0;
            for (int i = 0; i < 9; ++i) {
                result |= static_cast<std::uint64_t>(p[i] & 0x7F) << (7 * i);
            }
            if (p[8] < 0x80) {
                return {result, p + 9};
            }
            const std::uint64_t last = p[9];
            if (last > 1) {
                return {0, Fail(p + 10, "a varint holds more than 64 bits")};
            }
            return {result | (last << 63), p + 10};
        }
        std::uint64_t result = 0;
        for (int i = 0; i < 10; ++i) {
            if (p >= limit) {
                return {0, Fail(p, "truncated input: a varint runs past the end of its message")};
            }
            const std::uint8_t byte = *p++;
            if (i == 9 && byte > 1) {
                return {0, Fail(p, "a varint holds more than 64 bits")};
            }
            result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) {
                return {result, p};
            }
        }
        return {0, Fail(p, "a varint is longer than 10 bytes")};
    }

    const std::uint8_t* mBegin;
    const std::uint8_t* mEnd;  // of the whole input; a routine's `limit` is that of its message
    int mDepth = 0;
    bool mFailed = false;
    std::string mError;
};

}  // namespace pallamore::wire
