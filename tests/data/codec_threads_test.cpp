#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

// Calls on different records may run on different threads at the same time; each thread's
// writes and reads must give the same bytes and records as on one thread.
TEST(CodecThreads, ConcurrentWritesAndReadsAreIndependent) {
    constexpr int kThreads = 4;
    std::vector<std::vector<std::uint8_t>> results(kThreads);
    std::vector<int> same(kThreads, 0);  // not vector<bool>: its bits share words
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &results, &same] {
            MsgUser user;
            user.name = "player " + std::to_string(t);
            user.gem = static_cast<std::uint64_t>(t) * 1000;
            for (int i = 0; i < 200; ++i) {
                user.stores.emplace_back().uid = static_cast<std::uint32_t>(i + t);
                user.stored_gold.push_back(static_cast<std::uint64_t>(i));
            }
            bool allSame = true;
            for (int round = 0; round < 50; ++round) {
                Expected<std::vector<std::uint8_t>> bytes = EncodeRecord(user);
                Expected<MsgUser> back = DecodeRecord<MsgUser>(*bytes);
                allSame = allSame && back && *back == user;
                results[static_cast<std::size_t>(t)] = std::move(*bytes);
            }
            same[static_cast<std::size_t>(t)] = allSame ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(same[static_cast<std::size_t>(t)], 1) << "thread " << t;
        Expected<MsgUser> back = DecodeRecord<MsgUser>(results[static_cast<std::size_t>(t)]);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, "player " + std::to_string(t));
    }
}

}  // namespace
}  // namespace pallamore
