// Our record codec against libprotobuf as an independent peer, for every record type: random
// records written by our codec parse in libprotobuf to the same values and are what libprotobuf
// writes again; random libprotobuf messages (unpacked and packed) read in our codec to the same
// values and are written again to libprotobuf's bytes. The checks themselves are in
// interop_checks_impl.hpp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/codec/type_registry.hpp"
#include "tests/data/interop/interop_checks.hpp"

namespace pallamore::interop {
namespace {

std::vector<std::string> AllRecordNames() {
    std::vector<std::string> names;
    ForEachType(AllRecordTypes{},
                [&](auto tag) { names.emplace_back(decltype(tag)::type::kTypeName); });
    return names;
}

class CodecInterop : public ::testing::TestWithParam<std::string> {
  protected:
    // Runs run(TypeTag<R>{}) for the record type R the parameter names.
    template <class Run>
    void ForParam(Run run) {
        ASSERT_TRUE(WithRecordType(GetParam(), run)) << GetParam();
    }
};

TEST_P(CodecInterop, EveryRecordTypeHasItsPeer) {
    ASSERT_NE(NewPeer(GetParam()), nullptr);
    ASSERT_NE(FindRecordType(GetParam()), nullptr);
}

// A newly constructed record writes exactly its always-written fields (the two records whose
// always-written enumeration starts at 0, no member, cannot be written at all).
TEST_P(CodecInterop, NewRecordWritesOnlyItsAlwaysWrittenFields) {
    ForParam([](auto tag) {
        InteropChecks<typename decltype(tag)::type>::NewRecordWritesOnlyItsAlwaysWrittenFields();
    });
}

TEST_P(CodecInterop, OurOutputParsesInThePeerToTheSameValues) {
    ForParam([](auto tag) {
        InteropChecks<typename decltype(tag)::type>::OurOutputParsesInThePeerToTheSameValues();
    });
}

TEST_P(CodecInterop, PeerOutputReadsInOursToTheSameValuesAndBytes) {
    ForParam([](auto tag) {
        InteropChecks<typename decltype(tag)::type>::PeerOutputReadsInOursToTheSameValuesAndBytes();
    });
}

TEST_P(CodecInterop, PackedPeerOutputReadsInOursToTheSameValues) {
    ForParam([](auto tag) {
        InteropChecks<typename decltype(tag)::type>::PackedPeerOutputReadsInOursToTheSameValues();
    });
}

INSTANTIATE_TEST_SUITE_P(Records, CodecInterop, ::testing::ValuesIn(AllRecordNames()),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace pallamore::interop
