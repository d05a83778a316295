// Resumable per-frame tasks: every wait kind, nesting, and how they end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Task;
using engine::World;

class Host : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.TaskHost";
    std::vector<std::string> log;
    // Lets a test run code, such as starting a task, from inside the late-update step.
    std::function<void()> onLateUpdate;

    // Entries have the form "end@3", where the number is the frame count. Before the first Step it
    // is 0, so work done at once in StartTask is stamped @0.
    void Mark(const std::string& what) {
        log.push_back(what + "@" + std::to_string(GetWorld().Clock().FrameCount()));
    }

    template <typename Wait>
    Task WaitOnce(Wait wait) {
        // The wait is taken by value and therefore lives in the coroutine frame; a reference could
        // dangle once the task is suspended.
        Mark("begin");
        co_await std::move(wait);
        Mark("end");
    }

  protected:
    void OnUpdate() override { Mark("update"); }
    void OnLateUpdate() override {
        Mark("late");
        if (onLateUpdate) {
            onLateUpdate();
        }
    }
};

// Sets a flag when the coroutine frame holding it is destroyed.
struct Sentinel {
    std::shared_ptr<bool> destroyed;
    // Destroying a copy would set the flag too, so a Sentinel is built in place and not passed
    // around.
    ~Sentinel() { *destroyed = true; }
};

class TaskTest : public ::testing::Test {
  protected:
    void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) {
            mWorld.Step(dt);
        }
    }
    std::vector<std::string> Ends() const {
        std::vector<std::string> ends;
        for (const auto& entry : mHost.log) {
            // rfind with position 0 only matches at the start, which makes this a prefix test that
            // skips the update, late and begin entries.
            if (entry.rfind("end", 0) == 0) {
                ends.push_back(entry);
            }
        }
        return ends;
    }
    World mWorld;
    // The initialisers use the members above them, so the order world, object, host must be kept.
    GameObject& mObject = mWorld.CreateObject("host");
    Host& mHost = mObject.AddComponent<Host>();
};

TEST_F(TaskTest, EachWaitKindResumesAtItsPoint) {
    struct Case {
        const char* name;
        // Builds the task from a host passed in, because each case runs in a world and host of its
        // own.
        std::function<Task(Host&)> make;
        float timeScale;
        // At 0.1 s a frame, 0.3 s ends in frame 3; at half speed a frame adds 0.05 s of game time,
        // so it takes 6. The condition needs five log entries: begin, then update and late for
        // frames 1 and 2. The check in frame 2 comes after its update and sees only four, so the
        // task resumes in frame 3.
        const char* expectedEnd;
    };
    // Started between frames (frame 0); frames of 0.1 s real time.
    const Case cases[] = {
        {"next frame", [](Host& h) { return h.WaitOnce(engine::NextFrame{}); }, 1.0f, "end@1"},
        {"end of frame", [](Host& h) { return h.WaitOnce(engine::EndOfFrame{}); }, 1.0f, "end@1"},
        {"game seconds", [](Host& h) { return h.WaitOnce(engine::WaitSeconds{0.3}); }, 1.0f,
         "end@3"},
        {"game seconds at half speed", [](Host& h) { return h.WaitOnce(engine::WaitSeconds{0.3}); },
         0.5f, "end@6"},
        {"real seconds ignore the time scale",
         [](Host& h) { return h.WaitOnce(engine::WaitRealSeconds{0.3}); }, 0.0f, "end@3"},
        {"zero seconds still waits a frame",
         [](Host& h) { return h.WaitOnce(engine::WaitSeconds{0.0}); }, 1.0f, "end@1"},
        {"condition",
         [](Host& h) { return h.WaitOnce(engine::WaitUntil{[&h] { return h.log.size() >= 5; }}); },
         1.0f, "end@3"},
    };
    for (const Case& c : cases) {
        World world;
        Host& host = world.CreateObject("h").AddComponent<Host>();
        world.Clock().SetTimeScale(c.timeScale);
        host.StartTask(c.make(host));
        EXPECT_EQ(host.log.front(), "begin@0") << c.name << ": runs at once up to its wait";
        // Eight frames go past the longest case, which needs 6, so a task that resumed a second
        // time would show up as an extra entry.
        for (int i = 0; i < 8; ++i) {
            world.Step(0.1);
        }
        std::vector<std::string> ends;
        for (const auto& entry : host.log) {
            if (entry.rfind("end", 0) == 0) {
                ends.push_back(entry);
            }
        }
        EXPECT_EQ(ends, (std::vector<std::string>{c.expectedEnd})) << c.name;
        EXPECT_EQ(world.RunningTaskCount(), 0u) << c.name;
    }
}

TEST_F(TaskTest, NextFrameResumesAfterUpdateAndEndOfFrameAfterLateUpdate) {
    Frames(1);
    mHost.log.clear();
    mHost.onLateUpdate = [this] {
        // Without this check the callback would start two more tasks in frame 3.
        if (mWorld.Clock().FrameCount() == 2) {
            mHost.StartTask(mHost.WaitOnce(engine::EndOfFrame{}));
            mHost.StartTask(mHost.WaitOnce(engine::NextFrame{}));
        }
    };
    Frames(2);
    // A task that starts waiting for the end of the frame during late update still gets it in the
    // same frame, hence end@2. The other one resumes in frame 3 between update and late update.
    EXPECT_EQ(mHost.log, (std::vector<std::string>{"update@2", "late@2", "begin@2", "begin@2",
                                                   "end@2", "update@3", "end@3", "late@3"}));
}

TEST_F(TaskTest, EndOfFrameFromTheEndOfFrameStepWaitsAFullFrame) {
    auto twice = [](Host& h) -> Task {
        co_await engine::EndOfFrame{};
        h.Mark("first");
        co_await engine::EndOfFrame{};
        h.Mark("second");
    };
    mHost.StartTask(twice(mHost));
    Frames(3);
    // A wait begun while the end-of-frame step is resuming tasks is left for the next frame. If it
    // were served in the same pass, second@1 would appear, and a task looping on EndOfFrame would
    // never let the frame finish.
    EXPECT_EQ(mHost.log, (std::vector<std::string>{"update@1", "late@1", "first@1", "update@2",
                                                   "late@2", "second@2", "update@3", "late@3"}));
}

TEST_F(TaskTest, AwaitedTaskRunsInsideItsCaller) {
    auto inner = [](Host& h) -> Task {
        h.Mark("inner-begin");
        co_await engine::NextFrame{};
        h.Mark("inner-end");
    };
    // A lambda coroutine reads its captures through the closure object and not from its own frame,
    // so outer has to stay in scope until the task has finished.
    auto outer = [inner](Host& h) -> Task {
        h.Mark("outer-begin");
        co_await inner(h);
        h.Mark("outer-after");
        co_await engine::NextFrame{};
        h.Mark("outer-end");
    };
    mHost.StartTask(outer(mHost));
    Frames(2);
    const std::vector<std::string> expected{"outer-begin@0", "inner-begin@0", "update@1",
                                            "inner-end@1",   "outer-after@1", "late@1",
                                            "update@2",      "outer-end@2",   "late@2"};
    // Awaiting a task costs no frame by itself: inner begins within the same StartTask call, and
    // outer goes on in the frame where inner ends, before late@1. Only the two NextFrame waits
    // take time.
    EXPECT_EQ(mHost.log, expected);
}

TEST_F(TaskTest, ExceptionInNestedTaskReachesTheCaller) {
    auto failing = [](Host&) -> Task {
        co_await engine::NextFrame{};
        // Thrown after a suspension, so the exception comes up while the world is resuming the
        // task and must still reach the try block in outer.
        throw std::runtime_error("boom");
    };
    auto outer = [failing](Host& h) -> Task {
        try {
            co_await failing(h);
        } catch (const std::runtime_error& e) {
            h.Mark(std::string("caught ") + e.what());
        }
    };
    mHost.StartTask(outer(mHost));
    Frames(1);
    // Entry 0 is update@1, since the task resumes after the update.
    EXPECT_EQ(mHost.log[1], "caught boom@1");
    EXPECT_EQ(mWorld.RunningTaskCount(), 0u);
}

TEST(TaskEndTest, TasksEndWithTheirOwnerAndTheirFramesAreDestroyed) {
    enum class End { DestroyObject, DestroyComponent, Deactivate, StopAll };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"owner object destroyed", End::DestroyObject},
        {"owner component destroyed", End::DestroyComponent},
        {"object deactivated", End::Deactivate},
        {"stop all", End::StopAll},
    };
    for (const Case& c : cases) {
        World world;
        GameObject& object = world.CreateObject("o");
        Host& host = object.AddComponent<Host>();
        auto outerDestroyed = std::make_shared<bool>(false);
        auto innerDestroyed = std::make_shared<bool>(false);
        // The flags are parameters and not captures: parameters are copied into the coroutine
        // frame, so the task does not depend on this lambda staying alive.
        auto forever = [](std::shared_ptr<bool> outerFlag,
                          std::shared_ptr<bool> innerFlag) -> Task {
            Sentinel sentinel{outerFlag};
            auto nested = [](std::shared_ptr<bool> flag) -> Task {
                Sentinel inner{flag};
                while (true) {
                    co_await engine::NextFrame{};
                }
            };
            // The task is suspended in the inner coroutine when it is stopped, so both frames have
            // to be destroyed, and each has its own Sentinel to show it.
            co_await nested(innerFlag);
        };
        engine::TaskHandle handle = host.StartTask(forever(outerDestroyed, innerDestroyed));
        EXPECT_TRUE(handle.IsRunning()) << c.name;
        world.Step(0.1);
        switch (c.end) {
            case End::DestroyObject:
                object.Destroy();
                break;
            case End::DestroyComponent:
                host.Destroy();
                break;
            case End::Deactivate:
                object.SetActive(false);
                break;
            case End::StopAll:
                host.StopAllTasks();
                break;
        }
        // The checks come one frame later, so they hold whether a way of ending takes effect at
        // once or during the next frame.
        world.Step(0.1);
        EXPECT_TRUE(*outerDestroyed && *innerDestroyed) << c.name;
        EXPECT_FALSE(handle.IsRunning()) << c.name;
        EXPECT_EQ(world.RunningTaskCount(), 0u) << c.name;
    }
}

TEST_F(TaskTest, TaskStoppingItselfEndsAtItsNextWait) {
    auto selfStop = [](Host& h) -> Task {
        // The coroutine is still running here, so its frame cannot be destroyed yet. It carries
        // on, logs "after-stop", and is ended when it reaches the co_await.
        h.StopAllTasks();
        h.Mark("after-stop");
        co_await engine::NextFrame{};
        h.Mark("never");
    };
    mHost.StartTask(selfStop(mHost));
    Frames(2);
    EXPECT_EQ(mHost.log.front(), "after-stop@0");
    // Frame 1 is where NextFrame would have resumed the task.
    EXPECT_EQ(std::count(mHost.log.begin(), mHost.log.end(), "never@1"), 0);
    EXPECT_EQ(mWorld.RunningTaskCount(), 0u);
}

TEST_F(TaskTest, StartingOnAnInactiveObjectIsRefused) {
    mObject.SetActive(false);
    engine::TaskHandle handle = mHost.StartTask(mHost.WaitOnce(engine::NextFrame{}));
    EXPECT_FALSE(handle.IsRunning());
    // Not even "begin" is logged: calling WaitOnce only creates the task, and its body does not
    // run until StartTask accepts it.
    EXPECT_TRUE(mHost.log.empty());
}

// The world keeps track of which components own tasks; a task started after the owner's earlier
// tasks have ended and left the list must still end with it.
TEST_F(TaskTest, TaskStartedAfterEarlierOnesEndedStillEndsWithItsOwner) {
    mHost.StartTask(mHost.WaitOnce(engine::NextFrame{}));
    mHost.StartTask(mHost.WaitOnce(engine::EndOfFrame{}));
    // Both tasks end in frame 1; the second frame passes with the host owning none, which is the
    // state the next task has to start from.
    Frames(2);
    ASSERT_EQ(Ends().size(), 2u);
    EXPECT_EQ(mHost.RunningTaskCount(), 0u);
    auto destroyed = std::make_shared<bool>(false);
    auto forever = [](std::shared_ptr<bool> flag) -> Task {
        Sentinel sentinel{flag};
        while (true) {
            co_await engine::NextFrame{};
        }
    };
    mHost.StartTask(forever(destroyed));
    EXPECT_EQ(mHost.RunningTaskCount(), 1u);
    Frames(1);
    mHost.Destroy();
    Frames(1);
    EXPECT_TRUE(*destroyed);
    EXPECT_EQ(mWorld.RunningTaskCount(), 0u);
}

TEST_F(TaskTest, StopOneTaskKeepsTheOthers) {
    engine::TaskHandle a = mHost.StartTask(mHost.WaitOnce(engine::WaitSeconds{1.0}));
    engine::TaskHandle b = mHost.StartTask(mHost.WaitOnce(engine::WaitSeconds{1.0}));
    mHost.StopTask(a);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    EXPECT_EQ(mHost.RunningTaskCount(), 1u);
    Frames(10);
    // Only b reports an end. Adding 0.1 ten times in doubles falls just short of 1.0, so end@10
    // also requires that this rounding does not cost an extra frame.
    EXPECT_EQ(Ends(), (std::vector<std::string>{"end@10"}));
}

}  // namespace

namespace {

// A condition capturing a shared pointer by value stays alive until the task has resumed and
// is released with the task.
class ConditionHost : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.ConditionHost";
    bool resumed = false;

    Task WaitForFlag(std::shared_ptr<bool> flag) {
        // A named local lives in the coroutine frame, so the condition and its captured pointer
        // last across the suspension.
        engine::WaitUntil ready{[flag] { return *flag; }};
        co_await ready;
        resumed = true;
    }
#if defined(__clang__) || !defined(__GNUC__) || __GNUC__ >= 13
    // The same written inline (g++ 12 destroys the operand's temporaries twice: see WaitUntil).
    Task WaitForFlagInline(std::shared_ptr<bool> flag) {
        co_await engine::WaitUntil{[flag] { return *flag; }};
        resumed = true;
    }
#endif
};

TEST(TaskConditions, ConditionsKeepTheirCapturesUntilResumed) {
    using Start = Task (ConditionHost::*)(std::shared_ptr<bool>);
    // Member pointers let the same checks run on each way of writing the wait that is compiled in.
    std::vector<Start> forms{&ConditionHost::WaitForFlag};
#if defined(__clang__) || !defined(__GNUC__) || __GNUC__ >= 13
    forms.push_back(&ConditionHost::WaitForFlagInline);
#endif
    for (Start start : forms) {
        World world;
        auto& host = world.CreateObject("h").AddComponent<ConditionHost>();
        auto flag = std::make_shared<bool>(false);
        host.StartTask((host.*start)(flag));
        world.Step(0.1);
        world.Step(0.1);
        // Two frames with the flag still false show that the task keeps waiting.
        EXPECT_FALSE(host.resumed);
        EXPECT_GT(flag.use_count(), 1) << "the waiting condition holds its own copy";
        *flag = true;
        world.Step(0.1);
        EXPECT_TRUE(host.resumed);
        // Only the test's own pointer is left, so the coroutine's parameter and the condition's
        // capture were both released within that step.
        EXPECT_EQ(flag.use_count(), 1) << "released when the task ended";
    }
}

}  // namespace
