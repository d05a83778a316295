#pragma once

// Small helpers of the save tests: records by name, their cipher bytes, reading a save file back
// and the steps of the load chain's analytics events.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/player/save_cipher.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {

using Bytes = std::vector<std::uint8_t>;

inline MsgUser Named(const std::string& name, std::uint64_t gem = 1) {
    MsgUser user;
    user.name = name;
    user.gem = gem;
    return user;
}

// A restaurant of the player's on `floor` of `region`, with an empty till.
inline void AddStore(MsgUser& user, std::uint32_t uid, std::uint32_t region, std::uint32_t floor,
                     std::uint32_t lev = 1) {
    MsgUserStore store;
    store.uid = uid;
    store.floor = floor;
    store.region = region;
    store.lev = lev;
    user.stores.push_back(store);
    user.stored_gold.push_back(0);
}

inline Bytes Cipher(const MsgUser& user, const std::string& password) {
    return SaveCipher::Encrypt(EncodeRecord(user).Value(), password);
}

inline MsgUser ReadFile(const std::filesystem::path& path, const std::string& password) {
    auto bytes = engine::ReadAllBytes(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    if (!bytes)
        return {};
    return DecodeRecord<MsgUser>(SaveCipher::Decrypt(*bytes, password)).Value();
}

inline std::vector<std::string> Steps(const std::vector<RecordedEvent>& events) {
    std::vector<std::string> steps;
    for (const auto& e : events) {
        if (e.id == "error_read_userdata") {
            EXPECT_EQ(e.pairs.size(), 2u);
            if (e.pairs.size() != 2u)
                continue;
            EXPECT_EQ(e.pairs[0].first, "exception");
            EXPECT_EQ(e.pairs[1].first, "step");
            steps.push_back(e.pairs[1].second);
        }
    }
    return steps;
}

}  // namespace pallamore::testing
