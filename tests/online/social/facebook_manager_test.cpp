// The social-network manager through the SDK double, with friend pictures from a local HTTP
// server: the login, the two friend steps with their pictures and saves, the answers that fail
// or never come, the feed share and its answer rules, and the desktop's unavailable answers.
#include "online/social/facebook_manager.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/player/friend_photo.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/ui/label.hpp"
#include "online/social/picture_codec.hpp"
#include "online/social/social_port.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/online/social/fake_social_network.hpp"
#include "tests/platform/support/local_http_server.hpp"

namespace pallamore {
namespace {

using namespace std::chrono_literals;
using testing::FakeSocialNetwork;

// The 16 pixel width is what later checks look for to tell that this very picture was stored. A
// failed encoding gives an empty string, which then fails those checks.
std::string GoodJpeg() {
    engine::Image image(16, 12, engine::Color{200, 40, 40, 255});
    auto bytes = EncodeJpeg(image, 90);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Its 48 pixels serve the bound check, and PngClaiming patches a copy of it, so a change of size
// here also changes the tables below.
std::string GoodPng() {
    auto bytes = EncodePng(engine::Image(8, 6, engine::Color{10, 200, 40, 255}));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A PNG whose header claims another size (the pixels are not read before the header).
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string png = GoodPng();
    // A PNG starts with 8 signature bytes, then the 4-byte length and 4-byte type of its header
    // chunk, so the width sits at bytes 16 to 19 and the height at 20 to 23, highest byte first.
    // 40000 is 0x9C40 and is written as 00 00 9C 40. The chunk's checksum is left as it was.
    for (int i = 0; i < 4; ++i) {
        png[static_cast<std::size_t>(16 + i)] = static_cast<char>(width >> (24 - 8 * i));
        png[static_cast<std::size_t>(20 + i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png;
}

// A 1 x 1 picture in the BMP format, which SDL2_image reads as well as a PNG.
std::string OneDotBmp() {
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,    0,    54, 0, 0,    0,    40,
                                 0,   0,   0,  1, 0, 0, 0, 1, 0,    0,    0,  1, 0,    24,   0,
                                 0,   0,   0,  0, 4, 0, 0, 0, 0x13, 0x0b, 0,  0, 0x13, 0x0b, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0,    255,  0,  0, 0};
    // The length is passed because the data holds zero bytes; a string built from the pointer
    // alone would end at the first of them.
    return std::string(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

std::vector<std::uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(RemotePicture, OnlyPngOrJpegOfABoundedSizeIsDecoded) {
    // The general loader must accept this BMP, or its refusal in the table would only show that
    // the bytes are broken and not that the format is turned away.
    ASSERT_TRUE(engine::Image::LoadMemory(BytesOf(OneDotBmp())));  // a picture, of another kind
    const std::string jpeg = GoodJpeg();
    const struct {
        const char* name;
        std::string bytes;
        int width;  // 0: refused
    } cases[] = {
        {"jpeg", jpeg, 16},
        {"png", GoodPng(), 8},
        {"bmp", OneDotBmp(), 0},
        {"html", "<html><body>Not a picture</body></html>", 0},
        {"empty", "", 0},
        {"png claiming 40000 x 40000", PngClaiming(40000, 40000), 0},
        {"png claiming 0 x 6", PngClaiming(0, 6), 0},
        {"png claiming 9 x 6", PngClaiming(9, 6), 0},
        {"jpeg cut before its frame header", jpeg.substr(0, 20), 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto picture = DecodeRemotePicture(BytesOf(c.bytes), &error);
        // A refused picture counts as width 0, so one column covers both outcomes; the error text
        // is printed when a row fails.
        EXPECT_EQ(picture ? picture->Width() : 0, c.width) << c.name << ": " << error;
        // The error text must be empty exactly when a picture comes back. It is declared inside
        // the loop so that one row's message cannot leak into the next.
        EXPECT_EQ(picture.has_value(), error.empty()) << c.name;
    }
    // The bound counts pixels: 8 x 6 is 48.
    EXPECT_FALSE(DecodeRemotePicture(BytesOf(GoodPng()), nullptr, 47));
    // The bound is inclusive: 48 pixels pass a bound of 48 and fail one of 47. Both calls also
    // pass null for the error text, which is allowed.
    EXPECT_TRUE(DecodeRemotePicture(BytesOf(GoodPng()), nullptr, 48));
}

// Resources whose English string table is `texts`, everything else from `rest`.
class TextsFirst final : public ResourceProvider {
  public:
    // The texts are encoded once, here, and each later lookup shares that asset. Value() is taken
    // unchecked, so the record has to be encodable.
    TextsFirst(std::shared_ptr<ResourceProvider> rest, const MsgGameString& texts)
        : mRest(std::move(rest)), mTexts(std::make_shared<Asset>()) {
        mTexts->kind = AssetKind::Text;
        mTexts->path = "CommonData/string.en";
        mTexts->bytes = EncodeRecord(texts).Value();
    }
    // Only the English table's path, asked for as Text or Any, is answered here. The same path
    // under another kind goes on to the other provider, which is used without a null check and so
    // must be given.
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override {
        if (path == mTexts->path && (kind == AssetKind::Text || kind == AssetKind::Any))
            return mTexts;
        return mRest->Find(path, kind);
    }

  private:
    std::shared_ptr<ResourceProvider> mRest;
    std::shared_ptr<Asset> mTexts;
};

// Runs a real manager in a small scene against the SDK double and a local picture server. A test
// calls the manager, answers through mSdk, then steps frames, because answers take effect only
// when a frame runs. The callbacks installed in SetUp record each outcome in the counters and
// lists at the end of the class.
class FacebookManagerTest : public testing::PlayerTest {
  protected:
    void SetUp() override {
        NewPlayer();
        std::filesystem::create_directories(mTemp.Path() / "data");
        // The counter is shared with the player's services so that tests can count saves: it reads
        // 1 after the first friend step and 2 after the second.
        mServices.savesGoingOn = saves;
        // The manager is never handed these objects, so it has to find them in the scene itself;
        // the names and the nesting matter. The panel starts hidden, so a visible one means the
        // manager showed it.
        engine::GameObject& root = engine::GameObject::Create("UI Root");
        mDark = &engine::GameObject::Create("DarkPanel", &root);
        engine::GameObject& bg = engine::GameObject::Create("Bg", mDark);
        mText = &engine::GameObject::Create("Txt", &bg).AddComponent<engine::Label>();
        mDark->SetActive(false);

        // The double goes in before the component is created, so that the manager's start-up
        // initialises this one. The full fetch test checks that this happened once.
        FacebookManager::InstallSdk(mSdk);
        mFb = &engine::GameObject::Create("FacebookManager").AddComponent<FacebookManager>();
        mFb->SetUserDataManager(mManager.get());
        mFb->OnLoginResult = [this](bool ok) { logins.push_back(ok); };
        mFb->OnLoadPhotoFinished = [this] { ++finished; };
        mFb->OnLoadPhotoFailed = [this] { ++failed; };
        mFb->OnFeedResult = [this](bool posted) { feeds.push_back(posted); };
        // One frame lets the component finish starting before a test uses it.
        Frame();

        // One path gives a usable picture and the other three give bytes that must be refused. A
        // path not listed here, such as /missing.jpg, stands for a picture that is not found.
        mServer.Serve("/good.jpg", GoodJpeg());
        mServer.Serve("/page.html", "<html><body>Not a picture</body></html>");
        mServer.Serve("/dot.bmp", OneDotBmp());
        mServer.Serve("/huge.png", PngClaiming(40000, 40000));
    }
    void TearDown() override {
        // The installed SDK is static and outlives the fixture, so it is taken out here or the
        // next test would start with this test's double.
        FacebookManager::InstallSdk(nullptr);
        // Set only if UseTexts swapped the provider. The string table is reset after the provider
        // is back, so that no text of this test stays in it.
        if (mPreviousResources) {
            ResourceManager::instance().SetProvider(mPreviousResources);
            StringTable::ResetInstance();
        }
    }
    // The game data and the string table know these texts (key, text) besides the fixture's.
    void UseTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
        MsgGameData doc = testing::MakeGameData();
        MsgGameString table = testing::MakeEnglishStrings();
        // A key reaches its text through a shared number: the game data maps key to uid and the
        // string table maps uid to text. The first pair gets 60001 in both, the second 60002; if
        // the two differed, the key would find no text.
        std::uint32_t uid = 60001;  // above the fixture's uids
        for (const auto& [key, text] : texts) {
            MsgUid id;
            id.uid = uid;
            id.str_uid = key;
            doc.uids.push_back(id);
            MsgLocalizedString entry;
            entry.uid = uid;
            entry.text = text;
            table.strings.push_back(entry);
            ++uid;
        }
        auto previous = ResourceManager::instance().SetProvider(
            std::make_shared<TextsFirst>(testing::MakeResources(), table));
        // Only the first call keeps what it replaced. On a second call the replaced provider is
        // the first call's TextsFirst, and restoring that one would carry test texts into later
        // tests.
        if (!mPreviousResources)
            mPreviousResources = std::move(previous);
        // Drops the table built from the earlier provider, so that the new texts are read.
        StringTable::ResetInstance();
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(std::move(doc)));
    }
    // Logs in, answers both queries and keeps every text the loading label showed, in order.
    std::vector<std::string> LabelsOfAFetch(const std::string& installed,
                                            const std::string& invitable) {
        std::vector<std::string> shown;
        // Adds the label's text only when it differs from the last one kept, so a text that stays
        // up for many frames gives one entry.
        const auto note = [&] {
            if (shown.empty() || shown.back() != mText->Text())
                shown.push_back(mText->Text());
        };
        mFb->Login();
        note();
        mSdk->AnswerLogin(true);
        Frame();
        mSdk->AnswerQuery(installed);
        // Both waits count from a fresh start: queries must be empty and finished must be 0 when
        // this helper is called, or the loops end at once and the labels are missed. The label is
        // noted after each frame so that each count is seen.
        for (int i = 0; i < 3000 && mSdk->queries.size() < 2u; ++i) {
            Frame();
            note();
            // Stepping a frame takes almost no real time, so the sleep gives the download from the
            // local server time to progress.
            std::this_thread::sleep_for(1ms);
        }
        mSdk->AnswerQuery(invitable);
        for (int i = 0; i < 3000 && finished == 0; ++i) {
            Frame();
            note();
            std::this_thread::sleep_for(1ms);
        }
        return shown;
    }

    void Frame() { mScene.Step(1.0 / 30); }
    // Frames until `done` (bounded, so a fault cannot hang the suite).
    void RunUntil(const std::function<bool()>& done) {
        // At most 3000 frames with a 1 ms sleep each, so a condition that never holds ends after
        // some seconds. Nothing is reported then; the caller must check the outcome itself.
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        // One more frame handles what the last one may have queued.
        Frame();
    }
    // A graph answer listing friends whose pictures are at these server paths.
    std::string Friends(const std::vector<std::pair<std::string, std::string>>& entries) {
        // Made as an array explicitly, so that an empty list is written as {"data":[]} and not as
        // {"data":null}.
        nlohmann::json data = nlohmann::json::array();
        for (const auto& [name, path] : entries) {
            // Every friend gets the same id "x". The tests still expect fb_1, fb_2 and so on,
            // which shows that the local ids follow the order of the friends and not the network's
            // id.
            data.push_back({{"name", name},
                            {"id", "x"},
                            {"picture", {{"data", {{"url", mServer.Url(path)}}}}}});
        }
        return nlohmann::json{{"data", data}}.dump();
    }
    std::vector<std::string> Uids() const {
        std::vector<std::string> uids;
        for (const auto& f : mManager->user()->facebook_friends)
            uids.push_back(f.uid.Str());
        return uids;
    }
    // Logs in and answers the first query with `installed`; waits until its pictures are done.
    void LoginAndAnswer(const std::string& installed) {
        mFb->Login();
        mSdk->AnswerLogin(true);
        Frame();
        // Holds only for a manager that has sent no query before. A failed ASSERT leaves just this
        // helper, not the calling test.
        ASSERT_EQ(mSdk->queries.size(), 1u);
        mSdk->AnswerQuery(installed);
        // The second query is the sign that the pictures of the first step are done. A failure
        // ends the wait as well, so that a test can report it without waiting out the bound.
        RunUntil([&] { return mSdk->queries.size() == 2u || failed > 0; });
    }

    engine::World mScene;
    // Needs mTemp, which comes from the base class and so exists before this member. The folder
    // itself is created in SetUp.
    engine::ScopedDataFolder mDataFolder{mTemp.Path() / "data"};
    std::shared_ptr<FakeSocialNetwork> mSdk = std::make_shared<FakeSocialNetwork>();
    test::LocalHttpServer mServer;
    engine::GameObject* mDark = nullptr;
    engine::Label* mText = nullptr;
    FacebookManager* mFb = nullptr;
    std::shared_ptr<std::atomic<int>> saves = std::make_shared<std::atomic<int>>(0);
    int finished = 0;
    int failed = 0;
    std::vector<bool> logins;
    std::vector<bool> feeds;
    // Null until UseTexts first swaps the provider; TearDown takes that as nothing to restore.
    std::shared_ptr<ResourceProvider> mPreviousResources;
};

TEST_F(FacebookManagerTest, FullFetchNamesTheFriendsInOrderAndStoresEveryPicture) {
    EXPECT_EQ(mSdk->initCount, 1);
    EXPECT_EQ(FacebookManager::instance, mFb);
    mFb->Login();
    EXPECT_TRUE(mDark->ActiveSelf());
    // The label shows the raw key, because only UseTexts gives these tests real texts for the
    // loading screen.
    EXPECT_EQ(mText->Text(), "str.facebook.auth");
    EXPECT_EQ(mSdk->permissions, (std::vector<std::string>{"user_friends"}));
    mSdk->AnswerLogin(true);
    Frame();
    EXPECT_EQ(logins, (std::vector<bool>{true}));
    ASSERT_EQ(mSdk->queries.size(), 1u);
    EXPECT_EQ(mSdk->queries[0], FacebookManager::FriendsQuery("en_US"));
    EXPECT_EQ(mSdk->queries[0],
              "me/friends?fields=name,id,picture.width(160).height(160)&locale=en_US&limit=200");

    mSdk->AnswerQuery(Friends({{"Ann", "/good.jpg"}, {"Bo", "/good.jpg"}, {"Cy", "/good.jpg"}}));
    RunUntil([&] { return mSdk->queries.size() == 2u; });
    ASSERT_EQ(mSdk->queries.size(), 2u);
    EXPECT_EQ(mSdk->queries[1], FacebookManager::InvitableFriendsQuery("en_US"));
    EXPECT_EQ(saves->load(), 1);
    // The fetch has two steps, and after the first the invitable friends are still to come, so
    // nothing is announced and the overlay stays up.
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(mDark->ActiveSelf());

    mSdk->AnswerQuery(Friends({{"Di", "/good.jpg"}, {"Ed", "/good.jpg"}}));
    RunUntil([&] { return finished > 0; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(saves->load(), 2);
    EXPECT_FALSE(mDark->ActiveSelf());
    EXPECT_EQ(mFb->PhotoSavedCount(), 5);
    // Numbering runs on across the two steps: three friends who play take 1 to 3, and the two
    // invitable ones take 4 and 5 instead of starting again at 1.
    EXPECT_EQ(Uids(), (std::vector<std::string>{"fb_1", "fb_2", "fb_3", "fb_4", "fb_5"}));
    EXPECT_EQ(mManager->user()->facebook_friends[3].name.Str(), "Di");
    for (const auto& f : mManager->user()->facebook_friends) {
        const std::string expected = engine::DataFolder().string() + "/" + f.uid.Str() + ".jpg";
        EXPECT_EQ(f.photoPath.Str(), expected);
        auto photo = LoadFriendPhoto(f);
        ASSERT_NE(photo, nullptr) << f.uid.Str();
        EXPECT_EQ(photo->Width(), 16);
        // No temporary file may be left beside a stored picture.
        EXPECT_FALSE(engine::FileExists(expected + ".tmp"));
    }
    // The label counted the pictures ({0} of {1}; the invitable count of the first step was 0).
    EXPECT_EQ(mText->Text(), "str.facebook.loading.photo");
    // The five friends share one URL and it is still fetched five times, once for each friend.
    EXPECT_EQ(mServer.CountFor("/good.jpg"), 5u);
}

TEST_F(FacebookManagerTest, LoggedInWithReadablePicturesFinishesAtOnce) {
    LoginAndAnswer(Friends({{"Ann", "/good.jpg"}}));
    mSdk->AnswerQuery(Friends({}));
    RunUntil([&] { return finished > 0; });
    ASSERT_EQ(finished, 1);

    // No frame is stepped after this call: when the player is logged in and each stored picture
    // can be read, the manager reports the end inside Login and sends no query.
    mFb->Login();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(mSdk->queries.size(), 2u);
    EXPECT_FALSE(mDark->ActiveSelf());

    // A picture that became unreadable makes the next login fetch again.
    ASSERT_TRUE(engine::DeleteFile(mManager->user()->facebook_friends[0].photoPath.Str()));
    mFb->Login();
    EXPECT_EQ(mSdk->queries.size(), 3u);
}

TEST_F(FacebookManagerTest, LoggedInWithoutFriendsRunsTheFullFetch) {
    mSdk->loggedIn = true;
    mFb->Login();
    // With the player already logged in there is no login screen to wait for, so Login sends the
    // first query at once, the overlay is not yet shown, and no login result is reported.
    EXPECT_FALSE(mDark->ActiveSelf());
    ASSERT_EQ(mSdk->queries.size(), 1u);
    EXPECT_TRUE(logins.empty());
}

TEST_F(FacebookManagerTest, AnswerWithoutDataEmptiesTheListAndGoesOn) {
    LoginAndAnswer(Friends({{"Ann", "/good.jpg"}}));
    mSdk->AnswerQuery(Friends({}));
    RunUntil([&] { return finished > 0; });
    ASSERT_EQ(Uids().size(), 1u);

    mSdk->loggedIn = true;
    // Login finishes early while the pictures are readable, so removing one forces the new fetch
    // this test needs.
    ASSERT_TRUE(engine::DeleteFile(mManager->user()->facebook_friends[0].photoPath.Str()));
    mFb->Login();
    // A valid object without a data array counts as an answer with no friends: the old list is
    // emptied and the next query follows. This differs from a failed query, which keeps the list.
    mSdk->AnswerQuery(R"({"paging":{}})");
    // Two queries belong to the first fetch, the third was just answered, and the fourth asks for
    // the invitable friends.
    RunUntil([&] { return mSdk->queries.size() == 4u; });
    EXPECT_TRUE(Uids().empty());
    mSdk->AnswerQuery(R"({"data":"none"})");
    RunUntil([&] { return finished > 1; });
    EXPECT_EQ(finished, 2);
}

TEST_F(FacebookManagerTest, TheLoadingLabelCountsThePicturesOrShowsTheirPercent) {
    const std::string installed =
        Friends({{"Ann", "/good.jpg"}, {"Bo", "/good.jpg"}, {"Cy", "/good.jpg"}});
    const std::string invitable = Friends({{"Di", "/good.jpg"}, {"Ed", "/good.jpg"}});
    UseTexts({{"str.facebook.loading.photo", "Loading photos {0}/{1}"}});
    // While the friends who play load, the invitable count is still the last fetch's (none yet).
    EXPECT_EQ(LabelsOfAFetch(installed, invitable),
              (std::vector<std::string>{"str.facebook.auth", "Loading photos 1/3",
                                        "Loading photos 2/3", "Loading photos 3/3",
                                        "Loading photos 4/5", "Loading photos 5/5"}));

    // With the percent text known, that one shows (rounded down); this second fetch counts the
    // first one's 2 invitable friends from its start.
    UseTexts({{"str.facebook.loading.photo", "Loading photos {0}/{1}"},
              {"str.facebook.loading.photo.percent", "Loading photos {0}%"}});
    // Puts the state back to what LabelsOfAFetch expects, and logs the double out so that the
    // login text shows first. The double's kept callbacks need no clearing, because AnswerQuery
    // uses the newest.
    mSdk->loggedIn = false;
    finished = 0;
    mSdk->queries.clear();
    ASSERT_TRUE(engine::DeleteFile(mManager->user()->facebook_friends[0].photoPath.Str()));
    // The total is 3 + 2 from the first picture on, so each one adds a fifth: 1 of 5 is 20%, 3 of
    // 5 is 60%.
    EXPECT_EQ(LabelsOfAFetch(installed, invitable),
              (std::vector<std::string>{"str.facebook.auth", "Loading photos 20%",
                                        "Loading photos 40%", "Loading photos 60%",
                                        "Loading photos 80%", "Loading photos 100%"}));
}

struct PictureCase {
    const char* name;
    const char* path;  // "": the friend has no picture URL
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

// The leading :: is needed: inside this namespace, testing alone means pallamore::testing, where
// the SDK double lives.
class FacebookPicture : public FacebookManagerTest,
                        public ::testing::WithParamInterface<PictureCase> {};

TEST_P(FacebookPicture, APictureThatCannotBeHadLeavesItsFriendWithoutOneAndTheFetchGoesOn) {
    // An earlier fetch left a picture under the friend's local id: it belonged to someone else.
    ASSERT_TRUE(engine::WriteAllText(FacebookManager::PhotoPathFor("fb_2"), GoodJpeg()));
    std::string installed = Friends({{"Ann", "/good.jpg"}, {"Bo", GetParam().path}});
    // Friends() always writes a URL, so this case needs its own text, in which Bo has no picture
    // member at all.
    if (std::string(GetParam().path).empty()) {
        installed = R"({"data":[{"name":"Ann","picture":{"data":{"url":")" +
                    mServer.Url("/good.jpg") + R"("}}},{"name":"Bo"}]})";
    }
    LoginAndAnswer(installed);
    EXPECT_EQ(failed, 0);
    ASSERT_EQ(mSdk->queries.size(), 2u);  // the invitable query follows
    EXPECT_EQ(saves->load(), 1);
    // The count covers the friends dealt with and not the files written: Ann's picture is stored
    // and Bo's is not, yet it reads 2. Otherwise one bad picture would hold up the step.
    EXPECT_EQ(mFb->PhotoSavedCount(), 2);
    mSdk->AnswerQuery(Friends({{"Cy", "/good.jpg"}}));
    RunUntil([&] { return finished > 0; });
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(mDark->ActiveSelf());
    ASSERT_EQ(Uids(), (std::vector<std::string>{"fb_1", "fb_2", "fb_3"}));
    EXPECT_FALSE(mManager->user()->facebook_friends[0].photoPath.IsNullOrEmpty());
    EXPECT_TRUE(mManager->user()->facebook_friends[1].photoPath.IsNullOrEmpty());
    EXPECT_FALSE(mManager->user()->facebook_friends[2].photoPath.IsNullOrEmpty());
    // Bo is second and so gets the id fb_2. The old picture under that id has to go, or Bo would
    // appear with someone else's face.
    EXPECT_FALSE(engine::FileExists(FacebookManager::PhotoPathFor("fb_2")));
    EXPECT_FALSE(mFb->IsBusy());
}

// The function at the end names each test after its case. GoogleTest needs these names to be
// unique and made of letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Table, FacebookPicture,
                         ::testing::Values(PictureCase{"NotFound", "/missing.jpg"},
                                           PictureCase{"HtmlPage", "/page.html"},
                                           PictureCase{"NoUrl", ""},
                                           PictureCase{"AnotherFormat", "/dot.bmp"},
                                           PictureCase{"TooLarge", "/huge.png"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FacebookManagerTest, RefusedLoginHidesTheOverlayAndKeepsTheFriends) {
    LoginAndAnswer(Friends({{"Ann", "/good.jpg"}}));
    mSdk->AnswerQuery(Friends({}));
    RunUntil([&] { return finished > 0; });
    mSdk->loggedIn = false;
    // The first login left a true in the list; clearing it lets the check below see the refusal
    // alone.
    logins.clear();

    mFb->Login();
    mSdk->AnswerLogin(false);
    Frame();
    EXPECT_EQ(logins, (std::vector<bool>{false}));
    EXPECT_FALSE(mDark->ActiveSelf());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"fb_1"}));
}

TEST_F(FacebookManagerTest, AnswersThatNeverComeEndTheirStep) {
    // A short wait replaces the default one, and it applies to the login and to the query further
    // down.
    mFb->SetAnswerTimeout(0.5);
    mFb->Login();
    RunUntil([&] { return !logins.empty(); });
    EXPECT_EQ(logins, (std::vector<bool>{false}));
    EXPECT_FALSE(mDark->ActiveSelf());
    // The double still marks the player as logged in, but the manager has closed this login and
    // must neither report it again nor start a fetch from it.
    mSdk->AnswerLogin(true);  // too late: dropped
    Frame();
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_TRUE(mSdk->queries.empty());

    mFb->Login();  // logged in now: the query that never answers
    RunUntil([&] { return failed > 0; });
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(mFb->IsBusy());
}

TEST_F(FacebookManagerTest, FailedQueryKeepsTheStoredFriends) {
    LoginAndAnswer(Friends({{"Ann", "/good.jpg"}}));
    // This is the invitable query, so Ann from the first step is already in the list and has to
    // stay there.
    mSdk->AnswerQuery("", "network down");
    RunUntil([&] { return failed > 0; });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Uids(), (std::vector<std::string>{"fb_1"}));
    EXPECT_FALSE(mDark->ActiveSelf());

    mSdk->loggedIn = true;
    ASSERT_TRUE(engine::DeleteFile(mManager->user()->facebook_friends[0].photoPath.Str()));
    mFb->Login();
    // Text that cannot be parsed counts as a failed query, so the friends are kept. One frame is
    // enough, as no picture has to be loaded.
    mSdk->AnswerQuery("not json");
    Frame();
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(Uids(), (std::vector<std::string>{"fb_1"}));
}

TEST_F(FacebookManagerTest, AnswersFromTheSdkThreadAreHandledOnTheMainThread) {
    mFb->Login();
    std::thread sdkThread([this] { mSdk->AnswerLogin(true); });
    // Joining first makes sure the answer has been given, so the empty list below shows that it
    // waits for the next frame and is not handled on the SDK's thread.
    sdkThread.join();
    EXPECT_TRUE(logins.empty());
    Frame();
    EXPECT_EQ(logins, (std::vector<bool>{true}));
    const std::string answer = Friends({{"Ann", "/good.jpg"}});
    std::thread queryThread([this, answer] { mSdk->AnswerQuery(answer); });
    queryThread.join();
    RunUntil([&] { return mSdk->queries.size() == 2u; });
    EXPECT_EQ(Uids(), (std::vector<std::string>{"fb_1"}));
}

struct PostedCase {
    const char* raw;
    std::string error;
    bool posted;
};

TEST(FacebookShareAnswer, PostedFollowsTheAnswerFields) {
    // An error overrules everything. Next, a true posted wins even over an empty id. Then id
    // decides if it is there at all: an empty one means not posted, even beside a filled post_id.
    // post_id counts only without an id. Anything that is not a JSON object is not posted.
    const std::vector<PostedCase> cases = {
        {R"({"posted":true})", "", true},
        {R"({"posted":false})", "", false},
        {R"({"id":""})", "", false},
        {R"({"id":"123_456"})", "", true},
        {R"({"post_id":"123_456"})", "", true},
        {R"({"id":"","post_id":"123_456"})", "", false},
        {R"({"posted":true,"id":""})", "", true},
        {R"({"id":"123"})", "cancelled", false},
        {"not json", "", false},
        {R"(["id"])", "", false},
        {"{}", "", false},
    };
    for (const PostedCase& c : cases) {
        EXPECT_EQ(FacebookManager::IsPosted(SocialShareResult{c.error, c.raw, false}), c.posted)
            << c.raw << " / " << c.error;
    }
}

TEST(FacebookLocale, FollowsTheSystemLanguage) {
    using engine::SystemLanguage;
    // Both Chinese settings share one locale, and a language without an entry, or an unknown one,
    // falls back to en_US.
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::Korean), "ko_KR");
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::Japanese), "ja_JP");
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::Chinese), "zh_CN");
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::ChineseTraditional), "zh_CN");
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::French), "en_US");
    EXPECT_EQ(FacebookManager::Locale(SystemLanguage::Unknown), "en_US");
}

TEST_F(FacebookManagerTest, KoreanDeviceAsksWithItsLocale) {
    // The override lasts as long as this object, so it has to stay in scope while Login builds the
    // query. The nullopt leaves the platform itself alone.
    engine::ScopedPlatformOverride korean(std::nullopt, engine::SystemLanguage::Korean);
    mSdk->loggedIn = true;
    mFb->Login();
    ASSERT_EQ(mSdk->queries.size(), 1u);
    EXPECT_NE(mSdk->queries[0].find("&locale=ko_KR&"), std::string::npos);
}

TEST_F(FacebookManagerTest, FeedSharesTheLinkPausesAndAnswersOnce) {
    mFb->Feed("Title", "Caption", "https://example.invalid/link", "https://example.invalid/p.png");
    EXPECT_TRUE(mDark->ActiveSelf());
    // The pause takes hold inside Feed, before any frame is stepped.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    ASSERT_EQ(mSdk->feeds.size(), 1u);
    const SocialFeedRequest& request = mSdk->feeds[0];
    EXPECT_EQ(request.toId, "");
    EXPECT_EQ(request.link, "https://example.invalid/link");
    EXPECT_EQ(request.linkName, "Title");
    // The link is sent as the caption too, while the caption passed to Feed travels as the
    // description.
    EXPECT_EQ(request.linkCaption, "https://example.invalid/link");
    EXPECT_EQ(request.linkDescription, "Caption");
    EXPECT_EQ(request.picture, "https://example.invalid/p.png");
    EXPECT_EQ(request.mediaSource, "");

    // Both answers arrive before a frame runs, and two frames follow, so a second answer that was
    // not dropped would show up as a second entry in feeds.
    mSdk->feed(SocialShareResult{"", R"({"post_id":"1_2"})", false});
    mSdk->feed(SocialShareResult{"", R"({"post_id":"1_2"})", false});  // the SDK repeats itself
    Frame();
    Frame();
    EXPECT_EQ(feeds, (std::vector<bool>{true}));
    EXPECT_FALSE(mDark->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(FacebookManagerTest, FeedWithoutAnAnswerOrAWebLinkEndsAsNotPosted) {
    mFb->SetAnswerTimeout(0.5);
    mFb->Feed("Title", "Caption", "https://example.invalid/link", "");
    RunUntil([&] { return !feeds.empty(); });
    EXPECT_EQ(feeds, (std::vector<bool>{false}));
    EXPECT_FALSE(mDark->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    // The share has already ended by its timeout, so this success must not add a result.
    mSdk->feed(SocialShareResult{"", R"({"posted":true})", false});  // too late
    Frame();
    EXPECT_EQ(feeds.size(), 1u);

    // These are text keys and not web addresses. Such a share never reaches the SDK, but the
    // caller still gets its false, so that no one waits for an answer.
    mFb->Feed("Title", "Caption", "str.url.link.1", "str.url.img.1");
    EXPECT_EQ(mSdk->feeds.size(), 1u);  // nothing sent
    Frame();
    EXPECT_EQ(feeds, (std::vector<bool>{false, false}));
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(FacebookManagerTest, NetworkScreensPauseTheGame) {
    // The flag tells whether the game is visible: false means a network screen covers it, so time
    // stops, and true lets it run again. Either takes effect at the next frame.
    mSdk->onHideGame(false);
    Frame();
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    mSdk->onHideGame(true);
    Frame();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(FacebookManagerTest, UploadsTheScreenAsPng) {
    FacebookManager::SetScreenReader([] {
        return engine::Image(4, 4, engine::Color{1, 2, 3, 255});
    });
    mFb->UploadScreenShot();
    Frame();
    Frame();
    // The reader is static, so it is reset before the first ASSERT, which could leave the test
    // early and hand this reader to later tests.
    FacebookManager::SetScreenReader(nullptr);
    ASSERT_EQ(mSdk->queries.size(), 1u);
    EXPECT_EQ(mSdk->methods[0], SocialNetworkSdk::HttpMethod::POST);
    ASSERT_TRUE(mSdk->forms[0].has_value());
    EXPECT_EQ(mSdk->forms[0]->fileField, "image");
    EXPECT_EQ(mSdk->forms[0]->fileName, "InteractiveConsole.png");
    // Decoding the sent bytes shows that they are a real picture of the screen the reader gave, 4
    // pixels wide.
    auto decoded = engine::Image::LoadMemory(mSdk->forms[0]->bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Width(), 4);
}

TEST_F(FacebookManagerTest, SecondManagerDestroysItself) {
    engine::GameObject& other = engine::GameObject::Create("Other");
    other.AddComponent<FacebookManager>();
    Frame();
    EXPECT_EQ(FacebookManager::instance, mFb);
    // The whole object must be gone and not just the component. The frame above is needed for the
    // removal to take place.
    EXPECT_EQ(engine::GameObject::Find("Other"), nullptr);
}

// Uses its own world instead of the fixture, since the fixture would install the double and this
// test needs a manager without an SDK.
TEST(FacebookManagerDesktop, LoginAndShareEndAsUnavailable) {
    engine::World world;
    FacebookManager::InstallSdk(nullptr);
    auto& fb = engine::GameObject::Create("FacebookManager").AddComponent<FacebookManager>();
    std::vector<bool> logins;
    std::vector<bool> feeds;
    fb.OnLoginResult = [&](bool ok) { logins.push_back(ok); };
    fb.OnFeedResult = [&](bool ok) { feeds.push_back(ok); };
    world.Step(1.0 / 30);
    EXPECT_FALSE(fb.IsLoggedIn());
    fb.Login();
    fb.Feed("t", "c", "https://example.invalid/", "");
    // Both requests are open when this frame runs, and each has to get its own false answer;
    // neither may leave the manager busy or the game paused.
    world.Step(1.0 / 30);
    EXPECT_EQ(logins, (std::vector<bool>{false}));
    EXPECT_EQ(feeds, (std::vector<bool>{false}));
    EXPECT_FALSE(fb.IsBusy());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

TEST_F(FacebookManagerTest, InterfacePortLogsInFetchesAndShares) {
    std::shared_ptr<SocialPort> port = MakeFacebookSocialPort();
    // The port is given no manager, so it has to reach the one in the scene; this checks that it
    // is the fixture's.
    EXPECT_EQ(&SocialNetworkManager(), mFb);
    EXPECT_FALSE(port->IsLoggedIn());
    std::vector<std::string> seen;
    port->Login([&](bool ok) { seen.push_back(ok ? "login" : "failed"); },
                [&] { seen.push_back("photos"); });
    mSdk->AnswerLogin(true);
    Frame();
    EXPECT_TRUE(port->IsLoggedIn());
    mSdk->AnswerQuery("", "network down");
    RunUntil([&] { return seen.size() == 2u; });
    // A fetch whose query failed reads as a failed login: the HUD offers it again.
    EXPECT_EQ(seen, (std::vector<std::string>{"login", "failed"}));

    seen.clear();
    port->Login([&](bool ok) { seen.push_back(ok ? "login" : "failed"); },
                [&] { seen.push_back("photos"); });
    // No frame is needed before this answer: the player is logged in by now, so Login has already
    // sent its query.
    mSdk->AnswerQuery(Friends({{"Ann", "/good.jpg"}}));
    RunUntil([&] { return mSdk->queries.size() == 3u; });
    mSdk->AnswerQuery(Friends({}));
    RunUntil([&] { return !seen.empty(); });
    // A player who is already logged in gets no login call, only the one for the photos.
    EXPECT_EQ(seen, (std::vector<std::string>{"photos"}));

    std::vector<bool> posted;
    port->Feed("T", "C", "https://example.invalid/l", "", [&](bool ok) { posted.push_back(ok); });
    mSdk->feed(SocialShareResult{"", R"({"posted":true})", false});
    Frame();
    EXPECT_EQ(posted, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

TEST(FacebookFriendsAnswer, ReadsNamesAndPictureUrlsOfTheDataArray) {
    using Entry = FacebookManager::FriendEntry;
    // Four items go in and four entries come out. A name that is a number, a null URL, a plain
    // string and a flat picture each leave their fields empty instead of dropping the item, so the
    // friends keep their positions.
    const auto entries = FacebookManager::ParseFriends(
        R"({"data":[{"name":"Ann","id":"1","picture":{"data":{"url":"https://x/a.jpg"}}},)"
        R"({"name":7,"picture":{"data":{"url":null}}},"odd",{"picture":"flat"}],"paging":{}})");
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, (std::vector<Entry>{{"Ann", "https://x/a.jpg"}, {}, {}, {}}));
    // A data member of the wrong kind gives an empty list, while an answer that is not an object
    // or breaks off gives nullopt. The manager depends on the difference: the first empties the
    // stored friends and the second keeps them.
    EXPECT_EQ(FacebookManager::ParseFriends(R"({"data":{}})"), std::vector<Entry>{});
    EXPECT_EQ(FacebookManager::ParseFriends("[]"), std::nullopt);
    EXPECT_EQ(FacebookManager::ParseFriends("{\"data\":["), std::nullopt);
}

}  // namespace
}  // namespace pallamore
