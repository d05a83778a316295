/*
 * Converts records to JSON and back, driven by the field descriptions of the record types, so that
 * a new field needs no code here. Decoding goes from bytes through the serializer to a record and
 * then to JSON; encoding runs the same way backwards. ValueToJson and ValueFromJson choose the
 * form by the member's C++ type and call the record functions for nested records, so the two must
 * be changed together. Values JSON can't hold have special forms: "$bytes" for text that isn't
 * UTF-8, a hex bit pattern for floats that aren't finite, and "$unknown" for a record's extension
 * bytes. Errors travel up as a Status with the path to the value.
 */
#include "tools/pallamore-data/record_json.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "data/codec/field_visitor.hpp"
#include "data/codec/serializer.hpp"
#include "data/codec/type_registry.hpp"
#include "data/records/records.hpp"
#include "engine/system/utf8.hpp"

namespace pallamore::content {
namespace {

using ::pallamore::detail::IsOptional;
using ::pallamore::detail::IsVector;

// JSON text must be valid UTF-8, so other bytes become an object with their hex form: the bytes FF
// 41 give {"$bytes": "ff41"}. TextFromJson takes both forms.
Json TextToJson(std::string_view text) {
    if (engine::IsValidUtf8(text)) {
        return Json(std::string(text));
    }
    Json bytes = Json::object();
    bytes["$bytes"] = ToHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return bytes;
}

// Prints the shortest number that reads back as the same float. Widening 0.1f directly would show
// 0.10000000149011612; to_chars gives "0.1" instead, and the double 0.1 narrows to the same float
// again.
Json FloatToJson(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (std::isfinite(value)) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (ec == std::errc()) {
            double shortest = 0.0;
            auto parsed = std::from_chars(buffer, end, shortest);
            // Compares bits and not values, because -0.0 == 0.0 would hide a lost sign.
            if (parsed.ec == std::errc() &&
                std::bit_cast<std::uint32_t>(static_cast<float>(shortest)) == bits) {
                return Json(shortest);
            }
        }
        // The exact value of the float, which reads back exactly.
        return Json(static_cast<double>(value));
    }
    // JSON has no infinity or NaN, so the bits are written as text: positive infinity gives
    // "0x7f800000". A NaN keeps its exact bits this way, and FloatFromJson reads the form back.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", bits);
    return Json(std::string(hex));
}

// ---------------------------------------------------------------------------------------------
// Record -> JSON

template <RecordType R>
Json RecordToJson(const R& record);

// The order of the branches matters: bool is an integral type too, so it must be tested before the
// integers.
template <class M>
Json ValueToJson(const FieldInfo& info, const M& value) {
    if constexpr (std::is_same_v<M, bool>) {
        return Json(value);
    } else if constexpr (std::is_same_v<M, float>) {
        return FloatToJson(value);
    } else if constexpr (std::is_enum_v<M>) {
        const auto raw = static_cast<std::int32_t>(value);
        // A value without a member name is written as its number, so that data with an unfamiliar
        // enum value can still be shown and encoded again.
        if (info.enumInfo != nullptr) {
            if (auto name = info.enumInfo->MemberName(raw)) {
                return Json(std::string(*name));
            }
        }
        return Json(raw);
    } else if constexpr (std::is_integral_v<M>) {
        return Json(value);
    } else if constexpr (std::is_same_v<M, NullableString>) {
        // Keeps null and empty text apart: null becomes JSON null, an empty text becomes "".
        return value.IsNull() ? Json(nullptr) : TextToJson(value.View());
    } else if constexpr (std::is_same_v<M, std::string>) {
        return TextToJson(value);
    } else if constexpr (IsOptional<M>::value) {
        return value ? RecordToJson(*value) : Json(nullptr);
    } else if constexpr (IsVector<M>::value) {
        Json list = Json::array();
        for (const auto& element : value) {
            // The elements get the field's own info, through which a list of enum values finds its
            // member names.
            list.push_back(ValueToJson(info, element));
        }
        return list;
    } else {
        // The condition depends on M, so it stops the build only when a record has a member of a
        // type that no branch covers.
        static_assert(RecordType<M>, "unsupported member type");
        return RecordToJson(value);
    }
}

template <RecordType R>
Json RecordToJson(const R& record) {
    Json json = Json::object();
    // Fields are written even when they hold their default, so the JSON shows the full shape of
    // the record.
    ForEachField(record, [&](const FieldInfo& info, const auto& member) {
        json[std::string(info.name)] = ValueToJson(info, member);
    });
    // The extension bytes go along as hex, so that decoding and encoding again doesn't lose them.
    if (const auto* unknown = record.GetExtensionObject()) {
        json["$unknown"] = ToHex(*unknown);
    }
    return json;
}

// ---------------------------------------------------------------------------------------------
// JSON -> record

std::string TypeName(const Json& json) {
    return std::string(json.type_name());
}

// The path grows on the way down, from the type name over ".field" to "[index]", so a message
// starts like "Type.field[2]: ".
Status Fail(const std::string& path, const std::string& what) {
    return Status::Failure(path + ": " + what);
}

Status TextFromJson(const Json& json, std::string& out, const std::string& path) {
    if (json.is_string()) {
        out = json.get<std::string>();
        return {};
    }
    // The object must have "$bytes" as its single member, so an object with further keys is
    // reported as the wrong type instead of being read in part.
    if (json.is_object() && json.size() == 1 && json.contains("$bytes") &&
        json["$bytes"].is_string()) {
        std::vector<std::uint8_t> bytes;
        if (!FromHex(json["$bytes"].get<std::string>(), bytes)) {
            return Fail(path, "\"$bytes\" is not a hex text");
        }
        out.assign(bytes.begin(), bytes.end());
        return {};
    }
    return Fail(path, "expected a text, found " + TypeName(json));
}

Status FloatFromJson(const Json& json, float& out, const std::string& path) {
    if (json.is_number()) {
        const double value = json.get<double>();
        // The small margin lets the largest float through. FloatToJson writes it in its shortest
        // form, 3.4028235e+38, which as a double lies slightly above the exact maximum of about
        // 3.40282347e+38 and would fail a strict comparison; the cast rounds it back to the
        // maximum.
        if (std::isfinite(value) &&
            std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()) * 1.0000001) {
            return Fail(path, "number out of the range of a 32-bit float");
        }
        out = static_cast<float>(value);
        return {};
    }
    if (json.is_string()) {
        const std::string text = json.get<std::string>();
        std::uint32_t bits = 0;
        // Takes "0x" and one to eight hex digits: from_chars must consume the whole rest, and ten
        // characters are the most that 32 bits need. "0x7fc00000g" fails because the end isn't
        // reached.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), bits, 16);
            if (ec == std::errc() && end == text.data() + text.size() && text.size() <= 10) {
                out = std::bit_cast<float>(bits);
                return {};
            }
        }
        return Fail(path, "expected a number or a float bit pattern such as \"0x7fc00000\"");
    }
    return Fail(path, "expected a number, found " + TypeName(json));
}

template <class T>
Status IntegerFromJson(const Json& json, T& out, const std::string& path) {
    // Tested first, because is_number_integer is true for unsigned numbers as well, and a value
    // above the signed 64-bit maximum would be misread as int64. The bound is the target's
    // maximum: 2147483648 is refused for a 32-bit signed field. A number with a fraction part,
    // even 3.0, matches neither branch and is refused.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return Fail(path, "value " + std::to_string(value) + " is out of range");
        }
        out = static_cast<T>(value);
        return {};
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            // The sign must be tested before the cast below, which would turn -1 into the largest
            // 64-bit value.
            if (value < 0) {
                return Fail(path, "expected an unsigned integer, found " + std::to_string(value));
            }
            if (static_cast<std::uint64_t>(value) >
                static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return Fail(path, "value " + std::to_string(value) + " is out of range");
            }
        } else {
            if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                return Fail(path, "value " + std::to_string(value) + " is out of range");
            }
        }
        out = static_cast<T>(value);
        return {};
    }
    return Fail(path, std::string("expected ") + (std::is_unsigned_v<T> ? "an unsigned" : "an") +
                          " integer, found " + TypeName(json));
}

template <RecordType R>
Status RecordFromJson(const Json& json, R& record, const std::string& path);

// The counterpart of ValueToJson, with the same order of branches. On failure the target may be
// partly filled, as lists and records are read in place; EncodeFromJson drops the whole record
// then.
template <class M>
Status ValueFromJson(const FieldInfo& info, const Json& json, M& out, const std::string& path) {
    if constexpr (std::is_same_v<M, bool>) {
        if (!json.is_boolean()) {
            return Fail(path, "expected true or false, found " + TypeName(json));
        }
        out = json.get<bool>();
        return {};
    } else if constexpr (std::is_same_v<M, float>) {
        return FloatFromJson(json, out, path);
    } else if constexpr (std::is_enum_v<M>) {
        std::int32_t raw = 0;
        // Takes a member name or a number. A number isn't checked against the members, so the raw
        // values that ValueToJson writes for unnamed ones come back unchanged.
        if (json.is_string()) {
            auto value = info.enumInfo != nullptr
                             ? info.enumInfo->MemberValue(json.get<std::string>())
                             : std::nullopt;
            if (!value) {
                return Fail(path, "\"" + json.get<std::string>() + "\" is no member of " +
                                      std::string(info.enumInfo != nullptr ? info.enumInfo->name
                                                                           : "the enumeration"));
            }
            raw = *value;
        } else {
            Status status = IntegerFromJson(json, raw, path);
            if (!status) {
                // Replaces the integer message by one that names the enumeration, since a member
                // name is the usual form here.
                return Fail(path, "expected a member name of " +
                                      std::string(info.enumInfo != nullptr ? info.enumInfo->name
                                                                           : "the enumeration"));
            }
        }
        out = static_cast<M>(raw);
        return {};
    } else if constexpr (std::is_integral_v<M>) {
        return IntegerFromJson(json, out, path);
    } else if constexpr (std::is_same_v<M, NullableString>) {
        if (json.is_null()) {
            out.SetNull();
            return {};
        }
        std::string text;
        Status status = TextFromJson(json, text, path);
        // Assigned only after a good read, so a failed one doesn't turn a null text into an empty
        // one.
        if (status) {
            out = NullableString(std::move(text));
        }
        return status;
    } else if constexpr (std::is_same_v<M, std::string>) {
        return TextFromJson(json, out, path);
    } else if constexpr (IsOptional<M>::value) {
        if (json.is_null()) {
            out.reset();
            return {};
        }
        // Read into a fresh record, so fields missing from the JSON don't keep values that `out`
        // held before.
        typename M::value_type nested;
        Status status = RecordFromJson(json, nested, path);
        if (status) {
            out = std::move(nested);
        }
        return status;
    } else if constexpr (IsVector<M>::value) {
        if (!json.is_array()) {
            return Fail(path, "expected a list, found " + TypeName(json));
        }
        // The JSON list replaces the old elements and isn't appended to them.
        out.clear();
        for (std::size_t i = 0; i < json.size(); ++i) {
            typename M::value_type element{};
            Status status =
                ValueFromJson(info, json[i], element, path + "[" + std::to_string(i) + "]");
            // Stops at the first bad element; its index is part of the path, so a fault in the
            // third one reads "...[2]: ".
            if (!status) {
                return status;
            }
            out.push_back(std::move(element));
        }
        return {};
    } else {
        static_assert(RecordType<M>, "unsupported member type");
        return RecordFromJson(json, out, path);
    }
}

template <RecordType R>
Status RecordFromJson(const Json& json, R& record, const std::string& path) {
    if (!json.is_object()) {
        return Fail(path, "expected an object of " + std::string(R::kTypeName) + ", found " +
                              TypeName(json));
    }
    const RecordInfo& info = RecordInfoOf<R>();
    // Keys are checked before any field is read. The walk below goes by the record's fields and
    // would pass over a misspelt key in silence, leaving the field at its default.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "$unknown") {
            continue;
        }
        bool known = false;
        for (const FieldInfo& field : info.fields) {
            known = known || field.name == it.key();
        }
        if (!known) {
            return Fail(path, "unknown field \"" + it.key() + "\" of " + std::string(R::kTypeName));
        }
    }
    Status result;
    ForEachField(record, [&](const FieldInfo& field, auto& member) {
        // The lambda returns nothing and so can't end the walk. After a failure the remaining
        // fields are skipped here, which keeps the first error from being overwritten.
        if (!result) {
            return;
        }
        const std::string name(field.name);
        auto found = json.find(name);
        // A field missing from the JSON is no error: it keeps the value the record was created
        // with.
        if (found != json.end()) {
            result = ValueFromJson(field, *found, member, path + "." + name);
        }
    });
    if (!result) {
        return result;
    }
    // Puts back the bytes that RecordToJson wrote as hex. They are decoded into a local list
    // first, so a bad text doesn't touch the record.
    if (auto unknown = json.find("$unknown"); unknown != json.end()) {
        std::vector<std::uint8_t> bytes;
        if (!unknown->is_string() || !FromHex(unknown->get<std::string>(), bytes)) {
            return Fail(path + ".$unknown", "expected a hex text");
        }
        *record.GetExtensionObject(true) = std::move(bytes);
    }
    return {};
}

}  // namespace

// Writes two lowercase digits per byte, the high half first: 0x3F gives "3f". Leading zeros stay,
// so the length is twice the number of bytes, as FromHex expects.
std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

// Accepts upper and lower case, and an empty text as no bytes. `out` is to be used only when this
// returns true: after a bad digit it holds the bytes read up to there.
bool FromHex(std::string_view hex, std::vector<std::uint8_t>& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "a5" gives 10 * 16 + 5 = 165.
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool IsRecordType(std::string_view typeName) {
    return FindRecordType(typeName) != nullptr;
}

// WithRecordType turns the name known at run time into a C++ type: the lambda is compiled for the
// record types and gets a tag whose `type` is the matching one.
Expected<Json> DecodeToJson(std::string_view typeName, std::span<const std::uint8_t> bytes) {
    std::optional<Expected<Json>> result;
    const bool found = WithRecordType(typeName, [&](auto tag) {
        using R = typename decltype(tag)::type;
        Expected<R> record = Serializer().Deserialize<R>(bytes);
        if (!record) {
            result.emplace(Expected<Json>::Failure(record.Error()));
        } else {
            result.emplace(RecordToJson(*record));
        }
    });
    // Must come before the dereference below, since `result` is filled by the lambda and stays
    // empty for an unknown name.
    if (!found) {
        return Expected<Json>::Failure("unknown record type \"" + std::string(typeName) + "\"");
    }
    return std::move(*result);
}

Expected<std::vector<std::uint8_t>> EncodeFromJson(std::string_view typeName, const Json& json) {
    using Bytes = std::vector<std::uint8_t>;
    std::optional<Expected<Bytes>> result;
    const bool found = WithRecordType(typeName, [&](auto tag) {
        using R = typename decltype(tag)::type;
        // Starts from a value-initialized record, which supplies the values of the fields the JSON
        // leaves out.
        R record{};
        // The type name is the root of the path, so conversion errors already begin with it. The
        // serializer's error further down gets the name put in front instead.
        Status status = RecordFromJson(json, record, std::string(R::kTypeName));
        if (!status) {
            result.emplace(Expected<Bytes>::Failure(status.Error()));
            return;
        }
        Bytes bytes;
        status = Serializer().Serialize(bytes, record);
        if (!status) {
            result.emplace(
                Expected<Bytes>::Failure(std::string(R::kTypeName) + ": " + status.Error()));
        } else {
            result.emplace(std::move(bytes));
        }
    });
    if (!found) {
        return Expected<Bytes>::Failure("unknown record type \"" + std::string(typeName) + "\"");
    }
    return std::move(*result);
}

}  // namespace pallamore::content
