#pragma once

// The definitions of InteropChecks, for the files that compile them for groups of record types
// (interop_checks_*.cpp). Nothing else includes this.

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/codec/serializer.hpp"
#include "tests/data/interop/interop_checks.hpp"
#include "tests/data/interop/peer_messages.hpp"
#include "tests/data/interop/record_dump.hpp"

namespace pallamore::interop {

// The random records and their dumps are compiled with the checks of their own type, not again
// for every record that holds them.
#define PALLAMORE_DECLARE_RECORD_DUMP(R)                           \
    extern template void FillRecord<R>(R&, std::mt19937_64&, int); \
    extern template std::string DumpRecord<R>(const R&);
PALLAMORE_FOR_EACH_RECORD_TYPE(PALLAMORE_DECLARE_RECORD_DUMP)
#undef PALLAMORE_DECLARE_RECORD_DUMP

template <RecordType R>
void InteropChecks<R>::NewRecordWritesOnlyItsAlwaysWrittenFields() {
    namespace pb = google::protobuf;
    const std::string_view name = R::kTypeName;
    const auto bytes = EncodeRecord(R{});
    // The two records whose always-written enumeration starts at 0, no member, cannot be written
    // at all.
    if (name == "MsgAchievement" || name == "MsgShopItem") {
        EXPECT_FALSE(bytes);
        return;
    }
    ASSERT_TRUE(bytes) << bytes.Error();
    auto peer = NewPeer(name);
    ASSERT_TRUE(peer->ParseFromString(AsString(*bytes)));
    std::vector<const pb::FieldDescriptor*> set;
    peer->GetReflection()->ListFields(*peer, &set);
    std::set<std::string> written;
    for (const auto* field : set) {
        written.insert(field->name());
    }
    std::set<std::string> expected;
    const auto* type = peer->GetDescriptor();
    for (int i = 0; i < type->field_count(); ++i) {
        if (IsAlwaysWritten(*type->field(i))) {
            expected.insert(type->field(i)->name());
        }
    }
    EXPECT_EQ(written, expected) << Hex(*bytes);
    EXPECT_EQ(DumpPeer(*peer), DumpRecord(R{}));
}

template <RecordType R>
void InteropChecks<R>::OurOutputParsesInThePeerToTheSameValues() {
    const std::string_view name = R::kTypeName;
    std::mt19937_64 random(SeedOf(name, 1));
    for (int round = 0; round < Rounds(name) && !::testing::Test::HasFailure(); ++round) {
        R record;
        FillRecord(record, random);
        const auto bytes = EncodeRecord(record);
        ASSERT_TRUE(bytes) << "round " << round << ": " << bytes.Error();
        auto peer = NewPeer(name);
        ASSERT_TRUE(peer->ParseFromString(AsString(*bytes)))
            << "round " << round << ": " << Hex(*bytes);
        EXPECT_EQ(DumpPeer(*peer), DumpRecord(record)) << "round " << round;
        // The peer keeps exactly what was written (a presence bit per field written), so its
        // own output is ours when ours is in the standard form: fields in ascending number,
        // unpacked lists, minimal varints, unknown fields last.
        EXPECT_EQ(Hex(peer->SerializeAsString()), Hex(*bytes)) << "round " << round;
    }
}

// Random peer messages, in the peer's bytes as they are or with every list of numbers packed,
// read in ours to the same values and written again to the peer's unpacked bytes (our writer
// writes lists one entry per element).
template <RecordType R>
void ReadPeerOutput(std::uint64_t salt, bool packed) {
    const std::string_view name = R::kTypeName;
    std::mt19937_64 random(SeedOf(name, salt));
    for (int round = 0; round < Rounds(name) && !::testing::Test::HasFailure(); ++round) {
        auto peer = NewPeer(name);
        FillRandom(*peer, random);
        const std::string unpacked = peer->SerializeAsString();
        std::string bytes = unpacked;
        if (packed) {
            auto packedPeer = NewPackedPeer(name);
            ASSERT_TRUE(packedPeer->ParseFromString(unpacked));
            bytes = packedPeer->SerializeAsString();
            if (bytes == unpacked) {
                continue;  // no list of numbers in this sample
            }
        }
        const auto record = DecodeRecord<R>(AsBytes(bytes));
        ASSERT_TRUE(record) << "round " << round << ": " << record.Error() << "\n" << Hex(bytes);
        EXPECT_EQ(DumpRecord(*record), DumpPeer(*peer)) << "round " << round;
        const auto again = EncodeRecord(*record);
        ASSERT_TRUE(again) << again.Error();
        EXPECT_EQ(Hex(*again), Hex(unpacked)) << "round " << round;
    }
}

template <RecordType R>
void InteropChecks<R>::PeerOutputReadsInOursToTheSameValuesAndBytes() {
    ReadPeerOutput<R>(2, false);
}

template <RecordType R>
void InteropChecks<R>::PackedPeerOutputReadsInOursToTheSameValues() {
    ReadPeerOutput<R>(3, true);
}

}  // namespace pallamore::interop

// Compiles the checks of record type R, with its random records and their dumps (in namespace
// pallamore::interop).
#define PALLAMORE_INSTANTIATE_INTEROP_CHECKS(R)             \
    template struct InteropChecks<R>;                       \
    template void FillRecord<R>(R&, std::mt19937_64&, int); \
    template std::string DumpRecord<R>(const R&);
