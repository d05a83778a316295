// The chat server's rules on their own: which lines pass as the game's announcements, what a
// relayed line may carry, and the command line's rates.
#include "tools/chat-server/chat_rules.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tools/chat-server/announcements.hpp"
#include "tools/chat-server/server_options.hpp"

namespace pallamore::chatserver {
namespace {

// A line passes when it fits a whole form, {0} is the given sender and the other fillers are texts
// of the game or, for the floor, a short number. "bob opened Korean Kitchen on floor 12 of
// Downtown!" fits with {3} = Korean Kitchen, {2} = 12 and {1} = Downtown.
TEST(ChatServerAnnouncements, OnlyTheGameFormsNamingTheirSenderPass) {
    // The doubled braces of the third form stand for literal ones, so it reads "{bob} won Harbour"
    // for bob. "Maintenance" and "Harbour" are both among the texts, which leaves the missing
    // sender as the reason the fourth form matches nothing.
    const AnnouncementForms forms(
        {"{0} has arrived in {1}!", "{0} opened {3} on floor {2} of {1}!", "{{{0}}} won {1}",
         "Maintenance at {1}"},  // names nobody: never an announcement
        {"Harbour", "Downtown", "Korean Kitchen", "in Harbour", "Maintenance"});
    struct Case {
        const char* line;
        const char* sender;
        bool passes;
    };
    const Case cases[] = {
        {"bob has arrived in Harbour!", "bob", true},
        {"bob opened Korean Kitchen on floor 12 of Downtown!", "bob", true},
        {"{bob} won Harbour", "bob", true},
        {"eve has arrived in Harbour!", "bob", false},             // another player's name
        {"bob has arrived in FREE GEMS!", "bob", false},           // not a text of the game
        {"bob has arrived in Harbour! Visit x.io", "bob", false},  // more than the form
        {"bob has arrived in Harbour", "bob", false},              // less than the form
        {"bob opened Korean Kitchen on floor 1x of Downtown!", "bob", false},
        {"bob opened Korean Kitchen on floor 1234567890 of Downtown!", "bob", false},
        {"Everyone gets free gems", "e", false},
        {"bob has arrived in Harbour!", "", false},
        {"Maintenance at Harbour", "bob", false},
        // The filler ends at the right one of several places the next text starts.
        {"bob has arrived in in Harbour!", "bob", true},
    };
    // Four forms go in and three count: the one without {0} is dropped when the forms are built.
    EXPECT_EQ(forms.FormCount(), 3u);
    for (const Case& c : cases) {
        EXPECT_EQ(forms.Matches(c.line, c.sender), c.passes) << c.line << " / " << c.sender;
    }
}

TEST(ChatServerAnnouncements, LoadsTheFormsOfTheBuiltContent) {
    const char* assets = std::getenv("PALLAMORE_ASSETS_DIR");
    // Must end the test here, since building a path from a null pointer is undefined.
    ASSERT_NE(assets, nullptr);
    auto forms = AnnouncementForms::Load(std::filesystem::path(assets) / "CommonData");
    ASSERT_TRUE(forms) << forms.Error();
    EXPECT_EQ(forms->FormCount(), 3u);  // a region bought, a floor built, a hidden recipe
    EXPECT_TRUE(forms->Matches("anna has arrived in Harbour!", "anna"));
    EXPECT_FALSE(forms->Matches("anna has arrived in Atlantis!", "anna"));

    // A folder that does not exist gives an error, not an empty set of forms that would silently
    // refuse each announcement.
    auto none = AnnouncementForms::Load(std::filesystem::temp_directory_path() / "no-such-content");
    EXPECT_FALSE(none);
}

TEST(ChatServerLines, EveryBreakBecomesASpace) {
    struct Case {
        std::string in, out;
    };
    // Each break gives one space, however many bytes it has: "\r\n" is two breaks and leaves two
    // spaces, the three bytes of U+2028 leave one. U+2013 shares its first two bytes with U+2028,
    // so the third has to be looked at before replacing.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"one\nbob: two", "one bob: two"},
        {"a\r\nb", "a  b"},
        {"tab\there", "tab here"},
        {"del\x7f", "del "},
        {"next\xc2\x85line", "next line"},                         // U+0085
        {"line\xe2\x80\xa8sep\xe2\x80\xa9para", "line sep para"},  // U+2028, U+2029
        {"h\xc3\xa9llo \xea\xb9\x80\xec\xb9\x98", "h\xc3\xa9llo \xea\xb9\x80\xec\xb9\x98"},
        {"\xe2\x80\x93 dash", "\xe2\x80\x93 dash"},  // U+2013 stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneLine(c.in), c.out) << c.in;
    }
}

TEST(ChatServerLines, NamesAndIdentifiers) {
    EXPECT_TRUE(IsChatName("bob"));
    EXPECT_TRUE(IsChatName("\xea\xb9\x80\xec\xb9\x98 lover"));
    // 64 letters are the longest name, 65 are refused. Spaces may stand inside a name but not at
    // either end, and a line break is refused here, not turned into a space as OneLine does.
    EXPECT_TRUE(IsChatName(std::string(64, 'n')));
    EXPECT_FALSE(IsChatName(std::string(65, 'n')));
    EXPECT_FALSE(IsChatName(""));
    EXPECT_FALSE(IsChatName(" bob"));
    EXPECT_FALSE(IsChatName("bob "));
    EXPECT_FALSE(IsChatName("bo\nb"));
    EXPECT_FALSE(IsChatName("bob\xe2\x80\xa8"));
    EXPECT_TRUE(IsChatIdentifier("0"));
    // Ten digits with a sign still pass, although that makes eleven characters; eleven digits do
    // not.
    EXPECT_TRUE(IsChatIdentifier("-2147483648"));
    EXPECT_FALSE(IsChatIdentifier("12345678901"));
    EXPECT_FALSE(IsChatIdentifier("12a"));
    EXPECT_FALSE(IsChatIdentifier(""));
}

// The relayed object is made anew from four fields. The type comes from the second argument, not
// from the sender's "notice", and unknown fields such as "system" vanish. A grade of 99 falls back
// to "1" and a nickname that is no identifier to "0".
TEST(ChatServerLines, RelayedMetadataIsRebuilt) {
    ChatJson sent = {{"userGrade", "99"},  // the announcements' colour: not a player's grade
                     {"msgType", "notice"},
                     {"msgId", "-17"},
                     {"nickname", "x"},
                     {"system", true}};
    auto meta = RelayMetadata(sent, "user");
    ASSERT_TRUE(meta);
    // Comparing the dumped text also fixes the order of the fields and that their values are
    // strings.
    EXPECT_EQ(meta->dump(), R"({"userGrade":"1","msgType":"user","msgId":"-17","nickname":"0"})");
    sent["userGrade"] = "6";
    sent["nickname"] = "4000000000";
    EXPECT_EQ(RelayMetadata(sent, "system")->dump(),
              R"({"userGrade":"6","msgType":"system","msgId":"-17","nickname":"4000000000"})");
    // The message id has no fallback: one that is malformed or absent refuses the whole metadata.
    sent["msgId"] = "7e3";
    EXPECT_FALSE(RelayMetadata(sent, "user"));
    sent.erase("msgId");
    EXPECT_FALSE(RelayMetadata(sent, "user"));
}

TEST(ChatServerCommandLine, RatesAreCountsPerSeconds) {
    std::string error;
    auto options = ParseServerOptions({"--listen", "127.0.0.1:0", "--cert", "c", "--key", "k",
                                       "--chat-rate", "3/5", "--room-rate", "40/2"},
                                      error);
    ASSERT_TRUE(options) << error;
    // "3/5" reads as 3 within 5 seconds, count first.
    EXPECT_EQ(options->chatRate, (Rate{3, 5}));
    EXPECT_EQ(options->roomRate, (Rate{40, 2}));
    // Both numbers must be present, positive and alone: a zero on either side, a third part or a
    // sign is refused.
    for (const char* bad : {"3", "0/5", "3/0", "a/b", "3/5/1", "-1/5", "/5"}) {
        EXPECT_FALSE(ParseServerOptions(
            {"--listen", "127.0.0.1:0", "--cert", "c", "--key", "k", "--ping-rate", bad}, error))
            << bad;
        // The same string serves each round, so the exact comparison also shows that no earlier
        // message is left in it.
        EXPECT_EQ(error, std::string("bad value for --ping-rate: ") + bad);
    }
}

TEST(ChatServerCommandLine, RedisUrlNamesAHostAndPort) {
    struct Good {
        const char* url;
        const char* host;
        int port;
    };
    // Without a port 6379 is taken, and a single trailing slash is allowed. The brackets of an
    // IPv6 address mark where it ends and are not part of the host: "[::1]:7001" gives host "::1"
    // and port 7001.
    for (const Good& c :
         {Good{"redis://127.0.0.1:7000", "127.0.0.1", 7000},
          Good{"redis://cache.internal", "cache.internal", 6379},
          Good{"redis://cache.internal/", "cache.internal", 6379},
          Good{"redis://[::1]:7001", "::1", 7001}, Good{"redis://[::1]", "::1", 6379}}) {
        std::string error;
        auto options = ParseServerOptions(
            {"--listen", "127.0.0.1:0", "--cert", "c", "--key", "k", "--redis", c.url}, error);
        ASSERT_TRUE(options) << c.url << ": " << error;
        EXPECT_EQ(options->redisHost, c.host) << c.url;
        EXPECT_EQ(options->redisPort, c.port) << c.url;
    }
    // A database would be ignored (the relays reach every database alike) and a password is not
    // sent: both are refused rather than taken silently, and the refusal never repeats the URL.
    for (const char* bad : {"127.0.0.1:6379", "http://h:1", "redis://", "redis://:6379",
                            "redis://h:0", "redis://h:65536", "redis://h:port", "redis://h:6379/2",
                            "redis://:s3cret@h:6379", "redis://user:s3cret@h", "redis://::1:6379",
                            "redis://[::1", "redis://[::1]6379", "redis://h?db=1"}) {
        std::string error;
        // Ports 0 and 65536 lie just outside the valid range. An IPv6 address without brackets is
        // refused because its last colon could belong to the address or start the port.
        EXPECT_FALSE(ParseServerOptions(
            {"--listen", "127.0.0.1:0", "--cert", "c", "--key", "k", "--redis", bad}, error))
            << bad;
        // The message names the option, which tells the user what to correct without quoting the
        // value.
        EXPECT_NE(error.find("--redis"), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace pallamore::chatserver
