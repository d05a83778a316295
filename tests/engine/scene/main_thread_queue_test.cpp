// Work posted from other threads runs on the main thread at the queue step of the frame.
#include "engine/scene/main_thread_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

TEST(MainThreadQueueTest, PostedWorkRunsInTheFrameOnTheMainThread) {
    engine::World world;
    // The default queue outlives a single test, so anything still waiting in it is dropped before
    // this world's frame could run it.
    engine::MainThreadQueue::Default().Clear();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;  // touched only on the main thread
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                // w is copied because the loop variable is gone by the time the callback runs;
                // order and the counter can be captured by reference, since the test does not
                // return before the frame.
                engine::PostToMainThread([&, w] {
                    if (std::this_thread::get_id() != mainThread) {
                        ++wrongThread;
                    }
                    order.push_back(w);
                });
            }
        });
    }
    // After the joins all 4 x 50 = 200 posts are in the queue, which makes the expected count
    // exact.
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_TRUE(order.empty()) << "nothing runs before the frame";
    world.Step(0.1);
    EXPECT_EQ(order.size(), 200u);
    EXPECT_EQ(wrongThread.load(), 0);
}

TEST(MainThreadQueueTest, WorkPostedWhileDrainingWaitsAndFailuresDoNotStopTheRest) {
    engine::MainThreadQueue queue;
    int ran = 0;
    queue.Post([&] {
        ++ran;
        queue.Post([&] { ++ran; });
    });
    queue.Post([] { throw std::runtime_error("bad"); });
    queue.Post([&] { ++ran; });
    // The throwing callback counts as drained, giving 3, but the one posted by the first callback
    // waits for the next Drain, so ran is 2 here.
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(ran, 3);
}

}  // namespace
