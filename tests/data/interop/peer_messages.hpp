#pragma once

// The libprotobuf side of the interoperability test: random messages of the peer schema
// (protocol.proto) built through protobuf reflection, and a canonical text dump of a message that
// the test compares with the dump of our own record.

#include <google/protobuf/message.h>

#include <random>
#include <string>

namespace pallamore::interop {

// Fields that our codec writes whatever they hold, and strings whose record default is null.
// Kept here as a table of their own: the test must not learn these rules from the codec it tests.
bool IsAlwaysWritten(const google::protobuf::FieldDescriptor& field);
bool IsNullMeansAbsent(const google::protobuf::FieldDescriptor& field);

// Fills `message` with random content that both codecs must write to the same bytes: optional
// fields set only to values other than their defaults (our codec has no presence bit), the
// always-written fields always set, list elements of any value, and now and then unknown fields
// (varint, fixed32, fixed64, length-delimited and group) at numbers the schema does not use.
// `depth` bounds the nesting of sub-messages.
void FillRandom(google::protobuf::Message& message, std::mt19937_64& random, int depth = 4);

// One line of text per message: every declared field in field-number order with its value as our
// records hold it (unset scalars as their default, unset sub-messages and unset null-means-absent
// strings as "null", floats by their bit pattern except a zero single value), then the unknown
// fields as hex bytes.
std::string DumpPeer(const google::protobuf::Message& message);

}  // namespace pallamore::interop
