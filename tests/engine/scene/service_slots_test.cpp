/*
 * Checks a registry that holds one implementation per interface type. Find gives the installed
 * object or null, while Get falls back on the port's own base behaviour, which is why the ports
 * below are concrete classes with harmless defaults. Install shares ownership, InstallUnowned only
 * borrows, and Reset and Clear let go of what was installed.
 */
#include "engine/scene/service_slots.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
namespace {

// A port with a do-nothing default and one implementation.
class GreetingPort {
  public:
    virtual ~GreetingPort() = default;
    virtual std::string Greet() const { return "unavailable"; }
};

class Greeter final : public GreetingPort {
  public:
    explicit Greeter(std::string text) : mText(std::move(text)) {}
    std::string Greet() const override { return mText; }

  private:
    std::string mText;
};

class OtherPort {
  public:
    virtual ~OtherPort() = default;
    virtual int Value() const { return 0; }
};

TEST(ServiceSlots, AnswerTheDefaultUntilAnImplementationIsInstalledAndAfterReset) {
    ServiceSlots slots;
    EXPECT_EQ(slots.Find<GreetingPort>(), nullptr);
    EXPECT_EQ(slots.Get<GreetingPort>().Greet(), "unavailable");

    slots.Install<GreetingPort>(std::make_shared<Greeter>("hello"));
    ASSERT_NE(slots.Find<GreetingPort>(), nullptr);
    EXPECT_EQ(slots.Get<GreetingPort>().Greet(), "hello");
    EXPECT_EQ(slots.Find<OtherPort>(), nullptr) << "one slot per interface type";

    slots.Install<GreetingPort>(std::make_shared<Greeter>("again"));
    EXPECT_EQ(slots.Get<GreetingPort>().Greet(), "again") << "a new install replaces the old";

    slots.Reset<GreetingPort>();
    EXPECT_EQ(slots.Find<GreetingPort>(), nullptr);
    EXPECT_EQ(slots.Get<GreetingPort>().Greet(), "unavailable");
}

TEST(ServiceSlots, SharedInstallKeepsTheImplementationAliveAndUnownedDoesNot) {
    ServiceSlots slots;
    std::weak_ptr<Greeter> watch;
    {
        // The inner scope ends this reference, so afterwards the slot is the only owner and the
        // weak pointer shows whether it holds on.
        auto greeter = std::make_shared<Greeter>("kept");
        watch = greeter;
        slots.Install<GreetingPort>(greeter);
    }
    EXPECT_FALSE(watch.expired());
    slots.Clear();
    EXPECT_TRUE(watch.expired());

    Greeter local("local");
    slots.InstallUnowned<GreetingPort>(local);
    EXPECT_EQ(slots.Find<GreetingPort>(), &local);
    // Installing null empties the slot. That also matters for lifetime here: local is declared
    // after slots and is destroyed first.
    slots.Install<GreetingPort>(nullptr);
    EXPECT_EQ(slots.Find<GreetingPort>(), nullptr);
}

}  // namespace
}  // namespace engine
