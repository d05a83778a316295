/*
 * Creates empty libprotobuf messages by type name, either in the generated schema or in a runtime
 * copy whose number lists are packed, and gives the checks their round counts and random seeds.
 * Both message makers share one lookup, which returns null for an unknown name. Bytes of one
 * schema parse in the other, since packing changes only how a list is written.
 */
#include "tests/data/interop/interop_checks.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include "protocol.pb.h"

namespace pallamore::interop {

namespace {

namespace pb = google::protobuf;

std::unique_ptr<pb::Message> NewFrom(const pb::DescriptorPool& pool, pb::MessageFactory& factory,
                                     std::string_view name) {
    const pb::Descriptor* type = pool.FindMessageTypeByName("Protocol." + std::string(name));
    return type ? std::unique_ptr<pb::Message>(factory.GetPrototype(type)->New()) : nullptr;
}

// The same schema with every list of numbers packed, so that libprotobuf writes the packed form
// that our reader must also take.
class PackedSchema {
  public:
    PackedSchema() {
        pb::FileDescriptorProto file;
        Protocol::MsgUser::descriptor()->file()->CopyTo(&file);
        for (auto& message : *file.mutable_message_type()) {
            for (auto& field : *message.mutable_field()) {
                const bool numbers = field.type() != pb::FieldDescriptorProto::TYPE_MESSAGE &&
                                     field.type() != pb::FieldDescriptorProto::TYPE_STRING;
                if (field.label() == pb::FieldDescriptorProto::LABEL_REPEATED && numbers) {
                    field.mutable_options()->set_packed(true);
                }
            }
        }
        // The pool starts empty, so the file must link by itself; if it did not, no type would be
        // found and New would return null.
        mPool.BuildFile(file);
    }
    std::unique_ptr<pb::Message> New(std::string_view name) {
        return NewFrom(mPool, mFactory, name);
    }

  private:
    pb::DescriptorPool mPool;
    // Declared after the pool so that it is destroyed first, as its prototypes use the pool's
    // descriptors.
    pb::DynamicMessageFactory mFactory{&mPool};
};

}  // namespace

std::unique_ptr<pb::Message> NewPeer(std::string_view name) {
    return NewFrom(*pb::DescriptorPool::generated_pool(), *pb::MessageFactory::generated_factory(),
                   name);
}

std::unique_ptr<pb::Message> NewPackedPeer(std::string_view name) {
    // Kept until the program ends, because a dynamic message must not outlive its factory.
    static PackedSchema packedSchema;
    return packedSchema.New(name);
}

int Rounds(std::string_view name) {
    return (name == "MsgGameData" || name == "MsgUser" || name == "MsgGameString") ? 300 : 60;
}

// Each step can be reversed, so two different salts never give one name the same seed, and a name
// repeats its sequence in every run.
std::uint64_t SeedOf(std::string_view name, std::uint64_t salt) {
    std::uint64_t hash = 1469598103934665603ull ^ salt;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

}  // namespace pallamore::interop
