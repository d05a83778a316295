// The fixed order of one frame: hooks, callbacks, the queue, delayed calls and tasks; the clocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::FramePhase;
using engine::World;

// The component is created by the world and cannot be handed the list, so it writes through this
// pointer. The callbacks do not test it for null: it must be set before any frame runs a Stepper.
std::vector<std::string>* gSteps = nullptr;

// Writes one entry for each callback, delayed call and task step, so its entries mix with those of
// the hooks in a single list.
class Stepper : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "test.Stepper";
    void Called() { gSteps->push_back("delayed call"); }

    // Waits twice in each round, so it resumes at two places in every frame: once after the
    // delayed calls and once after rendering. It never returns by itself.
    engine::Task Loop() {
        while (true) {
            co_await engine::NextFrame{};
            gSteps->push_back("task next frame");
            co_await engine::EndOfFrame{};
            gSteps->push_back("task end of frame");
        }
    }

  protected:
    void OnStart() override { gSteps->push_back("start"); }
    void OnUpdate() override { gSteps->push_back("update"); }
    void OnLateUpdate() override { gSteps->push_back("late update"); }

  private:
    friend class engine::TypeRegistry;
    static void Describe(engine::TypeBuilder<Stepper>& type) {
        type.Method("Called", &Stepper::Called);
    }
};

TEST(FrameOrderTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    std::vector<std::string> steps;
    gSteps = &steps;
    {
        // The inner block ends the world, and with it the Stepper and the hooks that refer to
        // steps, before gSteps is cleared.
        World world;
        engine::Canvas canvas(8, 8);
        world.SetFrameCanvas(&canvas);
        auto hook = [&](FramePhase phase, const char* name, int order = 0) {
            // The name is captured by value because the hook outlives this helper's call; steps
            // lives longer than the world and can be captured by reference.
            world.AddFrameHook(
                phase, [&steps, name](World&) { steps.push_back(name); }, order);
        };
        // Registered out of order on purpose: phases and order values decide.
        hook(FramePhase::EndOfFrame, "end-of-frame hook");
        hook(FramePhase::RenderOverlay, "overlay hook");
        // Within one phase the lower order value runs first, so -5 comes before 5 although it is
        // added later.
        hook(FramePhase::Render, "render hook 2", 5);
        hook(FramePhase::Render, "render hook 1", -5);
        hook(FramePhase::Late, "late hook");
        hook(FramePhase::AfterUpdate, "after-update hook");
        hook(FramePhase::BeforeUpdate, "before-update hook");
        hook(FramePhase::Input, "input hook");

        Stepper& stepper = world.CreateObject("s").AddComponent<Stepper>();
        stepper.StartTask(stepper.Loop());
        // A delay of 0 does not run the call here; it waits for its place in the next frame, after
        // the updates.
        stepper.CallLater("Called", 0.0f);
        engine::PostToMainThread([&] { steps.push_back("queued work"); });
        // Destroyed before the frame begins, yet the object goes only at the end of that frame.
        // The handle can be asked about it afterwards, which a plain reference could not.
        engine::Handle<engine::GameObject> doomed(world.CreateObject("doomed"));
        doomed->Destroy();

        world.Step(0.1);
        EXPECT_FALSE(doomed) << "destroyed at the end of the frame";
        EXPECT_EQ(steps, (std::vector<std::string>{
                             "input hook", "queued work", "start", "before-update hook", "update",
                             "delayed call", "task next frame", "after-update hook", "late update",
                             "late hook", "render hook 1", "render hook 2", "overlay hook",
                             "task end of frame", "end-of-frame hook"}));

        steps.clear();
        // The second frame also lacks "queued work", "start" and "delayed call", which happen
        // once, while the task and the remaining hooks come back.
        world.SetFrameCanvas(nullptr);
        world.Step(0.1);
        EXPECT_EQ(steps,
                  (std::vector<std::string>{"input hook", "before-update hook", "update",
                                            "task next frame", "after-update hook", "late update",
                                            "late hook", "task end of frame", "end-of-frame hook"}))
            << "no render hooks without a canvas";
    }
    gSteps = nullptr;
}

TEST(FrameOrderTest, RemovedHooksStopRunning) {
    World world;
    int runs = 0;
    const engine::FrameHookId id = world.AddFrameHook(FramePhase::Input, [&](World&) { ++runs; });
    // Order -1 puts this hook before the counting one, which needs id and so had to be added
    // first. In the second frame it removes an id that is already gone, which must do no harm.
    world.AddFrameHook(
        FramePhase::Input, [&, id](World& w) { w.RemoveFrameHook(id); }, -1);
    world.Step(0.1);
    world.Step(0.1);
    EXPECT_EQ(runs, 0) << "removed by an earlier hook of the same pass";
}

TEST(FrameClockTest, ScaledAndRealTime) {
    struct Case {
        const char* name;
        float scale;
        double realDelta;
        double gameDelta;
    };
    // Scale and cap act on game time only. At half speed two steps of 0.1 give 0.1 of game time
    // and 0.2 of real time; the stall gives twice the cap of game time but the full 10 seconds of
    // real time.
    const Case cases[] = {
        {"normal", 1.0f, 0.1, 0.1},
        {"half speed", 0.5f, 0.1, 0.05},
        {"stopped", 0.0f, 0.1, 0.0},
        {"negative scale counts as 0", -2.0f, 0.1, 0.0},
        {"a stall is capped", 1.0f, 5.0, engine::FrameClock::kMaxFrameDelta},
        {"negative real delta counts as 0", 1.0f, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        engine::FrameClock clock;
        clock.SetTimeScale(c.scale);
        clock.Advance(c.realDelta);
        // A second step tells the delta, which belongs to the last step, from the times, which add
        // up.
        clock.Advance(c.realDelta);
        EXPECT_DOUBLE_EQ(clock.DeltaTime(), c.gameDelta) << c.name;
        EXPECT_DOUBLE_EQ(clock.GameTime(), 2 * c.gameDelta) << c.name;
        EXPECT_DOUBLE_EQ(clock.RealTime(), 2 * std::max(c.realDelta, 0.0)) << c.name;
        EXPECT_EQ(clock.FrameCount(), 2) << c.name;
    }
    EXPECT_EQ(engine::FrameClock().TargetFrameRate(), 30);
}

TEST(FrameClockTest, StaticTimeReadsTheCurrentWorld) {
    EXPECT_EQ(engine::Time::FrameCount(), 0) << "no world";
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    World world;
    // Set through the static interface with no world named: creating the World made it the current
    // one. Frames and real time go on at scale 0 while game time stays at 0.
    engine::Time::SetTimeScale(0.0f);
    world.Step(0.1);
    EXPECT_EQ(engine::Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(engine::Time::GameTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::RealTime(), 0.1f);
    engine::Time::SetTargetFrameRate(60);
    EXPECT_EQ(world.Clock().TargetFrameRate(), 60);
}

}  // namespace
