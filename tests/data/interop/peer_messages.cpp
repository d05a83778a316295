/*
 * Fills messages of any type with random values and prints them as text, through descriptors and
 * reflection instead of generated accessors. FillRandom walks the declared fields, hands them to
 * SetSingular or AddElement, and is called again for sub-messages with a smaller depth. DumpPeer
 * and DumpValue call each other in the same way over a finished message. Two name tables decide
 * which fields may hold their default and which unset strings print as null. One generator is
 * passed down through all the filling, so the order of the calls decides the content.
 */
#include "tests/data/interop/peer_messages.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <vector>

#include "tests/data/interop/interop_support.hpp"

namespace pallamore::interop {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The key is the short name of the message that directly holds the field, without the package, as
// in "Request.seqNo". The comparison is by text, so a field renamed in the schema silently stops
// matching until its entry is changed too.
bool InTable(const FieldDescriptor& field, std::initializer_list<const char*> table) {
    const std::string key = field.containing_type()->name() + "." + field.name();
    return std::any_of(table.begin(), table.end(), [&](const char* entry) { return key == entry; });
}

// Picks evenly among the declared values, leaving out the default unless allowDefault is true. At
// least one value must remain: for an empty list size() - 1 would wrap around, so a type that
// declares only its default may be used only with allowDefault.
int RandomEnumValue(const FieldDescriptor& field, std::mt19937_64& random, bool allowDefault) {
    const auto* type = field.enum_type();
    std::vector<int> values;
    for (int i = 0; i < type->value_count(); ++i) {
        const int value = type->value(i)->number();
        if (allowDefault || value != field.default_value_enum()->number()) {
            values.push_back(value);
        }
    }
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

// A field number the message does not declare: one of its reserved numbers or one far above.
int UnusedNumber(const Descriptor& type, std::mt19937_64& random) {
    if (type.reserved_range_count() > 0 && Chance(random, 0.5)) {
        const auto* range = type.reserved_range(
            std::uniform_int_distribution<int>(0, type.reserved_range_count() - 1)(random));
        // The start of a range belongs to it, so this number is reserved itself.
        return range->start;
    }
    // The draw is not compared with the declared fields, so this relies on the schema having no
    // field numbered from 100 to 5000. A declared number would be parsed as that field and not
    // kept as unknown.
    return std::uniform_int_distribution<int>(100, 5000)(random);
}

void AddUnknownFields(Message& message, std::mt19937_64& random) {
    // This is the message's own set, so what is added here is serialized with the message. Two
    // draws may give the same number; both entries are then kept, in the order added.
    auto* unknown = message.GetReflection()->MutableUnknownFields(&message);
    const int count = std::uniform_int_distribution<int>(1, 2)(random);
    for (int i = 0; i < count; ++i) {
        const int number = UnusedNumber(*message.GetDescriptor(), random);
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 0:
                unknown->AddVarint(number, RandomBits(random, 64));
                break;
            case 1:
                unknown->AddFixed32(number, static_cast<std::uint32_t>(random()));
                break;
            case 2:
                unknown->AddFixed64(number, random());
                break;
            case 3:
                unknown->AddLengthDelimited(number, RandomText(random));
                break;
            default: {
                // The numbers 1 and 2 below count only inside the group, so they cannot clash with
                // the fields of the message.
                auto* group = unknown->AddGroup(number);
                group->AddVarint(1, RandomBits(random, 16));
                group->AddLengthDelimited(2, RandomText(random));
                break;
            }
        }
    }
}

void SetSingular(Message& message, const FieldDescriptor& field, std::mt19937_64& random,
                 int depth) {
    const Reflection& reflection = *message.GetReflection();
    // An always-written field is written by our codec even when it holds its default, so it is
    // set (to any value) here; every other field is set only to a value other than its default.
    const bool always = IsAlwaysWritten(field);
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_UINT32: {
            // RandomBits may return 0, the default. A draw of 0 becomes 1 in an ordinary field and
            // stays 0 in an always-written one.
            auto value = static_cast<std::uint32_t>(RandomBits(random, 32));
            reflection.SetUInt32(&message, &field, value == 0 && !always ? 1 : value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT32: {
            // A draw with bit 31 set becomes negative, for example 0xffffffff becomes -1. An int32
            // field writes such a value as a ten-byte varint, so the longest form occurs as well.
            auto value = static_cast<std::int32_t>(RandomBits(random, 32));
            reflection.SetInt32(&message, &field, value == 0 && !always ? -1 : value);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            auto value = RandomBits(random, 64);
            reflection.SetUInt64(&message, &field, value == 0 && !always ? 1 : value);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            auto value = static_cast<std::int64_t>(RandomBits(random, 64));
            reflection.SetInt64(&message, &field, value == 0 && !always ? -1 : value);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Zero of either sign is excluded, because our writer leaves both out while the peer
            // would write them. A NaN may still occur, which is why the dumps compare bits and not
            // values.
            reflection.SetFloat(&message, &field, RandomFloat(random, false));
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            // Only true differs from the default, so there is nothing to draw.
            reflection.SetBool(&message, &field, true);
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            reflection.SetEnumValue(&message, &field, RandomEnumValue(field, random, always));
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            // A null-means-absent string set to "" is written as an empty field; a string whose
            // default is "" is not written when empty.
            reflection.SetString(&message, &field,
                                 IsNullMeansAbsent(field) && Chance(random, 0.25)
                                     ? std::string()
                                     : RandomText(random));
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // MutableMessage marks the sub-message as present even if nothing is then set in it,
            // so a present but empty one can occur, and it must not read back as absent.
            FillRandom(*reflection.MutableMessage(&message, &field), random, depth - 1);
            break;
        default:
            break;
    }
}

void AddElement(Message& message, const FieldDescriptor& field, std::mt19937_64& random,
                int depth) {
    const Reflection& reflection = *message.GetReflection();
    // List elements are written whatever their value, zero included.
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_UINT32:
            reflection.AddUInt32(&message, &field,
                                 static_cast<std::uint32_t>(RandomBits(random, 32)));
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            reflection.AddUInt64(&message, &field, RandomBits(random, 64));
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Here -0.0 may occur and dumps as f80000000, because a list element keeps its sign on
            // the wire.
            reflection.AddFloat(&message, &field, RandomFloat(random, true));
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            reflection.AddString(&message, &field,
                                 Chance(random, 0.3) ? std::string() : RandomText(random));
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            FillRandom(*reflection.AddMessage(&message, &field), random, depth - 1);
            break;
        default:
            // The schema has no lists of other types.
            break;
    }
}

// Returns the text of one value. The index is the position in a list, or -1 for a single field;
// the two need different getters, and protobuf treats a call of the wrong kind as a fatal error.
// Types without a list form here, such as INT32, must therefore come only with -1.
std::string DumpValue(const Message& message, const FieldDescriptor& field, int index) {
    const Reflection& reflection = *message.GetReflection();
    const bool list = index >= 0;
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_UINT32:
            return std::to_string(list ? reflection.GetRepeatedUInt32(message, &field, index)
                                       : reflection.GetUInt32(message, &field));
        case FieldDescriptor::CPPTYPE_INT32:
            return std::to_string(reflection.GetInt32(message, &field));
        case FieldDescriptor::CPPTYPE_UINT64:
            return std::to_string(list ? reflection.GetRepeatedUInt64(message, &field, index)
                                       : reflection.GetUInt64(message, &field));
        case FieldDescriptor::CPPTYPE_INT64:
            return std::to_string(reflection.GetInt64(message, &field));
        case FieldDescriptor::CPPTYPE_FLOAT:
            // A single 1.0 gives f3f800000 and a single 0.0 gives 0, while 0.0 in a list gives
            // f00000000.
            return list ? FloatText(reflection.GetRepeatedFloat(message, &field, index), false)
                        : FloatText(reflection.GetFloat(message, &field), true);
        case FieldDescriptor::CPPTYPE_BOOL:
            return reflection.GetBool(message, &field) ? "true" : "false";
        case FieldDescriptor::CPPTYPE_ENUM:
            // Printed as a number, as DumpMember does, so the two sides need not agree on the
            // names of enumeration values.
            return std::to_string(reflection.GetEnumValue(message, &field));
        case FieldDescriptor::CPPTYPE_STRING:
            if (list) {
                return QuoteText(reflection.GetRepeatedString(message, &field, index));
            }
            // HasField tells an unset string from one set to "": the first prints null, the second
            // a pair of quotation marks. Without it both would print alike.
            if (IsNullMeansAbsent(field) && !reflection.HasField(message, &field)) {
                return "null";
            }
            return QuoteText(reflection.GetString(message, &field));
        case FieldDescriptor::CPPTYPE_MESSAGE:
            if (list) {
                return DumpPeer(reflection.GetRepeatedMessage(message, &field, index));
            }
            // GetMessage returns a default instance for an unset field, so without the presence
            // test an absent sub-message would print like an empty one.
            return reflection.HasField(message, &field)
                       ? DumpPeer(reflection.GetMessage(message, &field))
                       : "null";
        default:
            return "?";
    }
}

}  // namespace

// An entry here has three effects: FillRandom always sets the field, SetSingular lets it keep its
// default value, and the check of a new record expects it in the output.
bool IsAlwaysWritten(const FieldDescriptor& field) {
    return InTable(
        field, {"MsgAchievement.uid", "MsgAchievement.type", "MsgShopItem.uid", "MsgShopItem.title",
                "MsgShopItem.desc", "MsgShopItem.type", "MsgShopItem.amount",
                "Request.protocolVersion", "Request.protocolId", "Request.seqNo",
                "Response.protocolVersion", "Response.protocolId", "Response.result"});
}

// A field listed here is set to "" in about a quarter of the cases where it is set, and prints as
// null when unset. A single string not listed is never set to "".
bool IsNullMeansAbsent(const FieldDescriptor& field) {
    return InTable(field, {"MsgAchievement.appstoreId", "MsgAchievement.playstoreId",
                           "MsgShopItem.icon", "MsgShopItem.product_id_appstore",
                           "MsgShopItem.product_id_playstore", "RspUserLogin.token"});
}

// Each call for a sub-message passes depth - 1, and at depth 0 sub-messages are skipped while
// other fields are still filled. The default of 4 thus gives the message itself and up to four
// levels below it, which also ends a type that contains itself.
void FillRandom(Message& message, std::mt19937_64& random, int depth) {
    const Descriptor& type = *message.GetDescriptor();
    for (int i = 0; i < type.field_count(); ++i) {
        const FieldDescriptor& field = *type.field(i);
        const bool nested = field.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        if (nested && depth <= 0) {
            continue;
        }
        if (field.is_repeated()) {
            // Sub-messages multiply with each level: a single list of three at each of four levels
            // already makes 3 + 9 + 27 + 81 = 120 of them. A count of 0 leaves the list empty,
            // which is a case to cover as well.
            const int count = std::uniform_int_distribution<int>(0, nested ? 3 : 5)(random);
            for (int n = 0; n < count; ++n) {
                AddElement(message, field, random, depth);
            }
        } else if (IsAlwaysWritten(field) || Chance(random, 0.6)) {
            SetSingular(message, field, random, depth);
        }
    }
    // This runs for sub-messages too, so unknown fields can occur at any level that is filled.
    if (Chance(random, 0.15)) {
        AddUnknownFields(message, random);
    }
}

std::string DumpPeer(const Message& message) {
    const Descriptor& type = *message.GetDescriptor();
    std::vector<const FieldDescriptor*> fields;
    for (int i = 0; i < type.field_count(); ++i) {
        fields.push_back(type.field(i));
    }
    // Descriptors list fields in the order of the schema text, which need not follow their
    // numbers. The two dumps are compared as whole strings, so both sides need the same order.
    std::sort(fields.begin(), fields.end(),
              [](const auto* a, const auto* b) { return a->number() < b->number(); });
    const Reflection& reflection = *message.GetReflection();
    std::string out = type.name() + "{";
    for (const FieldDescriptor* field : fields) {
        // A field uid with number 1 and value 5, for example, adds "1:uid=5;" to the text.
        out += std::to_string(field->number()) + ":" + field->name() + "=";
        if (field->is_repeated()) {
            out += "[";
            for (int n = 0; n < reflection.FieldSize(message, field); ++n) {
                out += (n ? "," : "") + DumpValue(message, *field, n);
            }
            out += "]";
        } else {
            out += DumpValue(message, *field, -1);
        }
        out += ";";
    }
    std::string unknown;
    // The set is written in its own order, so a changed order of unknown fields shows as a
    // difference in the hex text. An empty set leaves only the question mark.
    reflection.GetUnknownFields(message).SerializeToString(&unknown);
    return out + "?" + Hex(unknown) + "}";
}

}  // namespace pallamore::interop
