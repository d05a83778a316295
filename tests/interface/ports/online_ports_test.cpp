// The online ports' desktop answers, installing and removing a port, and the chat's character
// rule shared with the nickname entry.
#include "interface/ports/online_ports.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pallamore {
namespace {

// No frame is stepped between a call and its check, so the default ports must run their callbacks
// before the call returns. An answer that came later would leave the locals at their starting
// values and fail the test.
TEST(OnlinePorts, DefaultsAnswerUnavailableAtOnce) {
    OnlinePorts::ResetToDefaults();
    std::string bannerError;
    OnlinePorts::Adverts().ShowBanner([&](const std::string& e) { bannerError = e; });
    EXPECT_FALSE(bannerError.empty());
    EXPECT_FALSE(OnlinePorts::Adverts().IsVideoAdReady());

    bool closed = false;
    std::string videoError;
    // The first callback is left empty. Of the two that are given, just the error one may run.
    OnlinePorts::Adverts().ShowRewardVideo({{},
                                            [&](const std::string&, bool) { closed = true; },
                                            [&](const std::string& e) { videoError = e; }});
    EXPECT_FALSE(closed) << "no reward and no close without a video";
    EXPECT_FALSE(videoError.empty());

    EXPECT_EQ(OnlinePorts::Purchases().GetPriceText("gem_1"), "");
    EXPECT_FALSE(OnlinePorts::Purchases().PurchaseItem("gem_1"));

    // Minus one stands for no answer yet. A plain bool starting at false could not tell a refused
    // login from a callback that never ran.
    int login = -1;
    bool photos = false;
    OnlinePorts::Social().Login([&](bool ok) { login = ok ? 1 : 0; }, [&] { photos = true; });
    EXPECT_EQ(login, 0);
    EXPECT_FALSE(photos);
    int feed = -1;
    OnlinePorts::Social().Feed("t", "c", "l", "p", [&](bool ok) { feed = ok ? 1 : 0; });
    EXPECT_EQ(feed, 0);

    bool finished = false;
    OnlinePorts::SignIn().LoginGameCenter([&] { finished = true; });
    EXPECT_TRUE(finished) << "a sign-in that ends at once never leaves the button inert";
    EXPECT_FALSE(OnlinePorts::Cloud().CloudLoggedIn());
    EXPECT_EQ(OnlinePorts::Cloud().UserCloudData(), nullptr);
    EXPECT_FALSE(OnlinePorts::Chat().IsChatOn());
    EXPECT_EQ(OnlinePorts::Chat().UserId(), 0);
    EXPECT_FALSE(OnlinePorts::Chat().HasSlangList());
}

class ReadyAdverts : public AdvertPort {
  public:
    bool IsVideoAdReady() const override { return true; }
};

TEST(OnlinePorts, InstalledPortAnswersUntilReset) {
    OnlinePorts::InstallAdverts(std::make_shared<ReadyAdverts>());
    EXPECT_TRUE(OnlinePorts::Adverts().IsVideoAdReady());
    OnlinePorts::InstallAdverts(nullptr);
    EXPECT_FALSE(OnlinePorts::Adverts().IsVideoAdReady());
    // Installed a second time so that the reset has a port to remove. After the null install the
    // default is already back, and the last check would pass without it.
    OnlinePorts::InstallAdverts(std::make_shared<ReadyAdverts>());
    OnlinePorts::ResetToDefaults();
    EXPECT_FALSE(OnlinePorts::Adverts().IsVideoAdReady());
}

TEST(ChatCharacterRule, DropsPrivateUseAndSpecialsOnly) {
    struct Case {
        std::string in;
        std::string out;
        // Counted on the unfiltered input, so it can exceed the length of the output: the U+E000
        // case keeps two characters but counts three. An invalid byte counts as one unit.
        std::size_t utf16;
    };
    // The literals are split before "b" because a hex escape takes in every hex digit that follows
    // it, and "b" is one.
    const Case cases[] = {
        {"abc", "abc", 3},
        {"\xea\xb0\x80\xeb\x82\x98", "\xea\xb0\x80\xeb\x82\x98", 2},  // two Hangul syllables
        {"a\xed\x9e\xb0"
         "b",
         "ab", 3},  // U+D7B0 dropped
        {"a\xee\x80\x80"
         "b",
         "ab", 3},  // U+E000 dropped
        {"a\xef\xa3\xbf"
         "b",
         "ab", 3},  // U+F8FF dropped
        {"a\xef\xa4\x80"
         "b",
         "a\xef\xa4\x80"
         "b",
         3},  // U+F900 kept
        {"a\xef\xbf\xbd"
         "b",
         "ab", 3},                    // U+FFFD dropped
        {"\xf0\x9f\x98\x80", "", 2},  // emoji: two units, dropped as the chat drops them
        {"a\xff"
         "b",
         "ab", 3},  // invalid byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterProhibitChar(c.in), c.out) << c.in;
        EXPECT_EQ(Utf16Length(c.in), c.utf16) << c.in;
    }
}

}  // namespace
}  // namespace pallamore
