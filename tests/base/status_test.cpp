// The one result type of every layer: a failure always says why.
#include "base/status.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pallamore {
namespace {

// A default-constructed Status has to count as success too, so code may declare one and only
// assign it on failure.
TEST(Status, SuccessCarriesNoText) {
    const Status success = Status::Success();
    EXPECT_TRUE(success.Ok());
    EXPECT_TRUE(static_cast<bool>(success));
    EXPECT_EQ(success.Error(), "");
    EXPECT_TRUE(Status().Ok());
}

// An empty reason is replaced by "unknown error", so a caller that prints Error() after a failure
// has something to show.
TEST(Status, FailureAlwaysHasAText) {
    struct Case {
        std::string given;
        std::string expected;
    };
    const Case cases[] = {
        {"cannot write 'a': No space left on device", "cannot write 'a': No space left on device"},
        {"", "unknown error"}};
    for (const Case& c : cases) {
        const Status status = Status::Failure(c.given);
        EXPECT_FALSE(status.Ok()) << c.given;
        EXPECT_FALSE(static_cast<bool>(status)) << c.given;
        EXPECT_EQ(status.Error(), c.expected);

        // Expected applies the same replacement, and ToStatus() must hand on the replaced text:
        // given "", both report "unknown error".
        const Expected<int> failed = Expected<int>::Failure(c.given);
        EXPECT_FALSE(failed.HasValue()) << c.given;
        EXPECT_EQ(failed.Error(), c.expected);
        EXPECT_EQ(failed.ToStatus().Error(), c.expected);
        EXPECT_FALSE(failed.ToStatus().Ok());
    }
}

TEST(Expected, AValueIsKeptAndMovedOut) {
    Expected<std::string> value(std::string("gold"));
    ASSERT_TRUE(value.HasValue());
    EXPECT_EQ(value.Error(), "");
    EXPECT_EQ(value->size(), 4u);
    EXPECT_TRUE(value.ToStatus().Ok());
    // Dereferencing the moved Expected lets the string be moved out, so value is not read again
    // after this line.
    const std::string moved = *std::move(value);
    EXPECT_EQ(moved, "gold");
}

}  // namespace
}  // namespace pallamore
