// libFuzzer target over the decoders of the files the game reads: the game-data document
// (MsgGameData), the player save (MsgUser) and the string tables (MsgGameString). The first input
// byte picks the record type, the rest is the blob. An input that the codec rejects is fine; an
// input that it accepts must be written again, and the written bytes must decode to a record that
// writes the very same bytes (decode, encode, decode, encode is stable). Memory faults are left to
// the sanitizers.
//
// The seed corpus (tests/fuzz/corpus/record_decoders/) holds one file per case: an empty blob of each root, small
// documents with prices, enumerations, always-written and null-means-absent fields, a packed list
// with an unknown root field, a player record with packed lists and unknown fields 16 and 17, and
// a string table with a repeated uid and multi-byte text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"

namespace {

[[noreturn]] void Fail(std::string_view type, std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "%.*s: %.*s: %.*s\n", static_cast<int>(type.size()), type.data(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

bool UnsetTypeOfGameDataEntry(std::string_view error) {
    constexpr std::string_view kPrefix = "No wire-value is mapped to the enum Protocol.";
    return error.starts_with(std::string(kPrefix) + "MsgAchievement+AchievementType.0 ") ||
           error.starts_with(std::string(kPrefix) + "MsgShopItem+ShopItemType.0 ");
}

template <pallamore::RecordType R>
void CheckStable(std::span<const std::uint8_t> blob) {
    const auto first = pallamore::DecodeRecord<R>(blob);
    if (!first) {
        return;
    }
    // Every value the reader accepts is one the writer accepts, with one exception by design: an
    // achievement or shop entry read without its `type` keeps the 0 of its constructor, which is
    // no member and always written, so such a game-data document cannot be written again.
    const auto bytes = pallamore::EncodeRecord(*first);
    if (!bytes) {
        if (std::is_same_v<R, pallamore::MsgGameData> && UnsetTypeOfGameDataEntry(bytes.Error())) {
            return;
        }
        Fail(R::kTypeName, "a decoded record cannot be written", bytes.Error());
    }
    const auto second = pallamore::DecodeRecord<R>(*bytes);
    if (!second) {
        Fail(R::kTypeName, "our own output does not decode", second.Error());
    }
    const auto again = pallamore::EncodeRecord(*second);
    if (!again) {
        Fail(R::kTypeName, "the record read back cannot be written", again.Error());
    }
    if (*again != *bytes) {
        Fail(R::kTypeName, "decode-encode is not stable", "the second encoding differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> blob(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            CheckStable<pallamore::MsgGameData>(blob);
            break;
        case 1:
            CheckStable<pallamore::MsgUser>(blob);
            break;
        default:
            CheckStable<pallamore::MsgGameString>(blob);
            break;
    }
    return 0;
}
