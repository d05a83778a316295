/*
 * Drives the login, the two-part friend fetch, the feed post and the screenshot upload over an
 * exchangeable SDK. A login leads to AfterLogin, which either finds the stored pictures usable or
 * queries the installed friends and then the invitable ones; each list is appended to the player
 * record and its pictures are loaded one by one. Login and queries share one ticket and one busy
 * flag, so they run in sequence, while a share keeps its own answered flag and can overlap them.
 * The order matters: invitable friends are numbered and counted on top of the installed ones.
 */
#include "online/social/facebook_manager.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/scene_manager.hpp"
#include "core/player/friend_photo.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/label.hpp"
#include "online/social/picture_codec.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/kobal_web_client.hpp"

namespace pallamore {

namespace {

// On the JPEG scale that ends at 100; high enough to keep small portraits clear after the second
// compression.
constexpr int kJpegQuality = 90;

// A function-local static is built on first use, so InstallSdk may be called before any manager
// exists. The reference returned lets callers replace the pointer in place.
std::shared_ptr<SocialNetworkSdk>& InstalledSdk() {
    static std::shared_ptr<SocialNetworkSdk> sdk;
    return sdk;
}

FacebookManager::ScreenReader& InstalledScreenReader() {
    static FacebookManager::ScreenReader reader;
    return reader;
}

void Log(std::string_view line) {
    engine::LogInfo(std::string("FacebookManager> ").append(line));
}

bool IsWebUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// A text value of a JSON object, "" when absent or not text.
std::string TextAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Posts `work` to the main thread, to run there if `self` still lives.
template <typename... Args, typename Work>
std::function<void(const Args&...)> OnMain(engine::Handle<FacebookManager> self, Work work) {
    // The SDK may answer at any time, even from inside the request call; posting puts the work
    // after the code that made the request.
    return [self, work = std::move(work)](const Args&... args) {
        // The arguments are captured by copy, because the references handed in by the SDK need not
        // outlive its callback. The handle is resolved when the work runs, not here, so a manager
        // destroyed in between is skipped.
        engine::PostToMainThread([self, work, args...] {
            if (FacebookManager* manager = self.Get())
                work(*manager, args...);
        });
    };
}

}  // namespace

FacebookManager* FacebookManager::instance = nullptr;

void FacebookManager::Describe(engine::TypeBuilder<FacebookManager>& type) {
    (void)type;
}

void FacebookManager::InstallSdk(std::shared_ptr<SocialNetworkSdk> sdk) {
    InstalledSdk() = std::move(sdk);
}

void FacebookManager::SetScreenReader(ScreenReader reader) {
    InstalledScreenReader() = std::move(reader);
}

// The result goes straight into the graph queries, so it uses the network's locale form.
// Traditional Chinese is asked for as zh_CN as well.
std::string FacebookManager::Locale(engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
        case engine::SystemLanguage::ChineseTraditional:
            return "zh_CN";
        case engine::SystemLanguage::Japanese:
            return "ja_JP";
        case engine::SystemLanguage::Korean:
            return "ko_KR";
        default:
            return "en_US";
    }
}

// For Japanese the query ends in "&locale=ja_JP&limit=200". Up to 200 friends are asked for in one
// answer, and no further page is requested afterwards.
std::string FacebookManager::FriendsQuery(std::string_view locale) {
    return "me/friends?fields=name,id,picture.width(160).height(160)&locale=" +
           std::string(locale) + "&limit=200";
}

std::string FacebookManager::InvitableFriendsQuery(std::string_view locale) {
    return "me/invitable_friends?fields=name,id,picture.width(160).height(160)&locale=" +
           std::string(locale) + "&limit=200";
}

// The id is the local one given by LoadAllFriendPhoto, so "fb_4" becomes "fb_4.jpg" in the data
// folder. A later fetch hands out the same numbers again and overwrites the same files.
std::filesystem::path FacebookManager::PhotoPathFor(std::string_view friendUid) {
    return std::filesystem::path(engine::DataFolder().string() + "/" + std::string(friendUid) +
                                 ".jpg");
}

// An answer counts as posted when its "posted" value is true in one of several forms, or when it
// carries a non-empty text id. For example {"posted":false,"id":"1_2"} gives true, and
// {"posted":0} gives false.
bool FacebookManager::IsPosted(const SocialShareResult& result) {
    if (!result.error.empty() || result.cancelled)
        return false;
    // With exceptions turned off, bad or empty text yields a discarded value, which is not an
    // object and so ends as not posted.
    const nlohmann::json answer = nlohmann::json::parse(result.rawResult, nullptr, false);
    if (!answer.is_object())
        return false;
    bool posted = false;
    if (auto it = answer.find("posted"); it != answer.end()) {
        if (it->is_boolean())
            posted = it->get<bool>();
        else if (it->is_number())
            posted = it->get<double>() != 0.0;
        else if (it->is_string())
            posted = it->get<std::string>() == "true" || it->get<std::string>() == "True";
    }
    // "post_id" is looked at just when there is no "id" key. A numeric id reads as "" through
    // TextAt and adds nothing.
    if (answer.contains("id")) {
        posted = posted || !TextAt(answer, "id").empty();
    } else if (answer.contains("post_id")) {
        posted = posted || !TextAt(answer, "post_id").empty();
    }
    return posted;
}

std::optional<std::vector<FacebookManager::FriendEntry>> FacebookManager::ParseFriends(
    const std::string& raw) {
    const nlohmann::json answer = nlohmann::json::parse(raw, nullptr, false);
    if (!answer.is_object())
        return std::nullopt;
    std::vector<FriendEntry> entries;
    auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return entries;
    // Each array element gives one entry, even one that is not an object or lacks a picture, so
    // the entry count equals the array length. LoadAllFriendPhoto relies on that count to tell
    // whether the fetch was complete.
    for (const nlohmann::json& entry : *data) {
        FriendEntry parsed;
        if (entry.is_object()) {
            parsed.name = TextAt(entry, "name");
            auto picture = entry.find("picture");
            if (picture != entry.end() && picture->is_object()) {
                auto pictureData = picture->find("data");
                if (pictureData != picture->end() && pictureData->is_object())
                    parsed.pictureUrl = TextAt(*pictureData, "url");
            }
        }
        entries.push_back(std::move(parsed));
    }
    return entries;
}

UserDataManager& FacebookManager::Users() const {
    return RulesPlayer(mUsers);
}

// ---- Life cycle --------------------------------------------------------------------------------

void FacebookManager::OnCreate() {
    // A manager that loses the claim leaves mSdk null, which makes OnStart, Login and IsLoggedIn
    // harmless on it.
    if (!ClaimInstance(instance, *this))
        return;
    // The pointer is copied here, so a later InstallSdk affects managers created afterwards and
    // not this one.
    mSdk = InstalledSdk() ? InstalledSdk() : MakeDesktopSocialNetwork();
}

void FacebookManager::OnStart() {
    if (instance != this || !mSdk)
        return;
    engine::Handle<FacebookManager> self(this);
    // The second callback stops the game's clock while the network covers the game and restarts it
    // at normal speed when the game is shown again.
    mSdk->Init(OnMain<>(self, [](FacebookManager& m) { m.SetInit(); }),
               OnMain<bool>(self, [](FacebookManager&, const bool& isGameShown) {
                   engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
               }));
    FindOverlay();
}

void FacebookManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

// ---- The loading overlay -----------------------------------------------------------------------

void FacebookManager::FindOverlay() {
    // The manager outlives scenes but the panel does not. A dead handle yields null, so the search
    // runs again in the new scene; a live one is reused.
    if (mDarkPanel.Get() != nullptr)
        return;
    engine::GameObject* dark = GetWorld().FindPath("UI Root/DarkPanel");
    mDarkPanel = dark;
    // Cleared before the search, so a panel without the text child cannot leave the label of an
    // earlier panel in use.
    mLoadingText = nullptr;
    if (dark != nullptr) {
        if (engine::GameObject* text = dark->FindChild("Bg/Txt"))
            mLoadingText = text->GetComponent<engine::Label>();
    }
}

void FacebookManager::ShowOverlay(const std::optional<std::string>& text) {
    FindOverlay();
    // No text means the label keeps what it last showed; Feed uses this.
    if (text)
        SetLoadingText(*text);
    if (engine::GameObject* dark = mDarkPanel.Get())
        dark->SetActive(true);
}

void FacebookManager::HideOverlay() {
    FindOverlay();
    if (engine::GameObject* dark = mDarkPanel.Get())
        dark->SetActive(false);
}

// Does nothing when the scene has no such label, so progress can be reported without checking for
// the overlay.
void FacebookManager::SetLoadingText(const std::string& text) {
    if (engine::Label* label = mLoadingText.Get())
        label->SetText(text);
}

// ---- Answers and their time-out ----------------------------------------------------------------

std::uint64_t FacebookManager::ExpectAnswer(std::function<void()> onTimeout) {
    // A newer request makes older tickets stale. If a login holds ticket 1 and the query after it
    // takes 2, a second login answer with 1 is dropped, and the watch of ticket 1 wakes up and
    // does nothing.
    const std::uint64_t ticket = ++mTicket;
    mAwaiting = true;
    StartTask(AnswerWatch(ticket, std::move(onTimeout)));
    return ticket;
}

// Must be called before acting on an answer: the first match closes the wait, so a repeated answer
// with the same ticket is refused too.
bool FacebookManager::TakeAnswer(std::uint64_t ticket) {
    if (!mAwaiting || ticket != mTicket) {
        Log("late answer dropped");
        return false;
    }
    mAwaiting = false;
    return true;
}

engine::Task FacebookManager::AnswerWatch(std::uint64_t ticket, std::function<void()> onTimeout) {
    co_await engine::WaitRealSeconds{mAnswerTimeout};
    if (mAwaiting && ticket == mTicket) {
        // Cleared before onTimeout runs, because the login's time-out may go on to a friend query
        // that sets mAwaiting for a new ticket. Clearing it afterwards would make that query's
        // answer look late.
        mAwaiting = false;
        Log("no answer from the social network");
        onTimeout();
    }
}

// ---- Login and the friend fetch ----------------------------------------------------------------

bool FacebookManager::IsLoggedIn() const {
    return mSdk != nullptr && mSdk->IsLoggedIn();
}

void FacebookManager::Login() {
    if (!mSdk)
        return;
    // One run at a time: a second one would take over the ticket and mix its friends and counts
    // into the first.
    if (mBusy) {
        Log("a login or a friend fetch is already under way");
        return;
    }
    mBusy = true;
    if (!mSdk->IsLoggedIn()) {
        ShowOverlay(StringTable::Get("str.facebook.auth"));
        engine::Handle<FacebookManager> self(this);
        // The ticket is taken before the SDK is called, so the answer can carry it. A time-out
        // goes through AuthCallback as well, and still counts as a login if the SDK says the
        // player is logged in.
        const std::uint64_t ticket = ExpectAnswer([this] {
            AuthCallback(SocialLoginResult{"no answer", false});
        });
        mSdk->LogInWithReadPermissions(
            {"user_friends"},
            OnMain<SocialLoginResult>(
                self, [ticket](FacebookManager& m, const SocialLoginResult& result) {
                    if (m.TakeAnswer(ticket))
                        m.AuthCallback(result);
                }));
        return;
    }
    AfterLogin();
}

void FacebookManager::AuthCallback(const SocialLoginResult& /*result*/) {
    // Only the logged-in state counts, whatever the result says.
    const bool loggedIn = IsLoggedIn();
    // The delegate is copied before the call, so a handler may replace OnLoginResult without
    // destroying the function that is running. mBusy is still true here, so a Login from inside
    // the handler is turned away.
    if (FBLoginDelegate callback = OnLoginResult)
        callback(loggedIn);
    engine::LogInfo(std::string("##### login result : ") + (loggedIn ? "True" : "False"));
    if (!loggedIn) {
        mBusy = false;
        HideOverlay();
        return;
    }
    AfterLogin();
}

// Skips the network when the stored friends are complete. Otherwise mBusy stays true and is
// released at the end of the fetch.
void FacebookManager::AfterLogin() {
    if (CheckFriendPhotoValid()) {
        // Released before the handler runs, so the handler may start a new login or fetch.
        mBusy = false;
        if (FBLoadFriendsPhotoDelegate callback = OnLoadPhotoFinished)
            callback();
        return;
    }
    GetInstalledFriendsList();
}

// All or nothing: one friend whose picture cannot be loaded makes the whole list invalid and leads
// to a full fetch. An empty list is invalid too, since it looks the same as one never fetched.
bool FacebookManager::CheckFriendPhotoValid() {
    const MsgUser* user = Users().user();
    if (user == nullptr || user->facebook_friends.empty())
        return false;
    for (const MsgFacebookFriend& fbFriend : user->facebook_friends) {
        // Qualified because the member function LoadFriendPhoto would otherwise hide the free
        // function.
        if (pallamore::LoadFriendPhoto(fbFriend) == nullptr)
            return false;
    }
    return true;
}

void FacebookManager::GetInstalledFriendsList() {
    // Already set when coming from Login, but this method can also be called directly.
    mBusy = true;
    QueryFriends(Step::Installed);
}

// Second half of a fetch: its friends are added behind those already stored, so it belongs after
// the installed list.
void FacebookManager::GetNotInstalledFriendsList() {
    mBusy = true;
    QueryFriends(Step::Invitable);
}

void FacebookManager::QueryFriends(Step step) {
    const std::string locale = Locale(engine::CurrentSystemLanguage());
    const std::string query =
        step == Step::Installed ? FriendsQuery(locale) : InvitableFriendsQuery(locale);
    engine::Handle<FacebookManager> self(this);
    const std::uint64_t ticket = ExpectAnswer([this] { FetchFailed("no answer to the query"); });
    mSdk->Api(query, SocialNetworkSdk::HttpMethod::GET,
              OnMain<SocialGraphResult>(
                  self, [ticket, step](FacebookManager& m, const SocialGraphResult& result) {
                      if (m.TakeAnswer(ticket))
                          m.FriendsCallBack(step, result);
                  }));
}

void FacebookManager::FriendsCallBack(Step step, const SocialGraphResult& result) {
    if (!result.error.empty()) {
        // The stored friends stay as they are.
        FetchFailed("query failed: " + result.error);
        return;
    }
    // No value means the text was not a JSON object. An empty list is a valid answer and goes on:
    // with no installed friends, 0 saved equals 0 expected and the invitable query follows.
    std::optional<std::vector<FriendEntry>> entries = ParseFriends(result.rawResult);
    if (!entries) {
        FetchFailed("the answer is not a JSON object");
        return;
    }
    StartTask(LoadAllFriendPhoto(step, std::move(*entries)));
}

// Rebuilds the stored list for the installed step and extends it for the invitable one, waiting
// for each picture before adding the next friend. The entries are taken by value because the task
// outlives the callback that started it.
engine::Task FacebookManager::LoadAllFriendPhoto(Step step, std::vector<FriendEntry> entries) {
    MsgUser* user = Users().user();
    if (user == nullptr) {
        FetchFailed("no player");
        co_return;
    }
    std::size_t number = 1;
    if (step == Step::Installed) {
        // The old list is dropped only now, when a readable answer is in hand.
        user->facebook_friends.clear();
        mPhotoSavedCount = 0;
        mFriendsCount = static_cast<int>(entries.size());
    } else {
        mInvitableFriendsCount = static_cast<int>(entries.size());
        // Numbering continues after the stored friends. With 3 installed friends (fb_1 to fb_3), 2
        // invitable ones become fb_4 and fb_5, so no picture file is shared.
        number = user->facebook_friends.size() + 1;
    }
    for (FriendEntry& entry : entries) {
        // Looked up again in each round, since the player record may have gone while the last
        // picture was loading.
        user = Users().user();
        if (user == nullptr)
            break;
        MsgFacebookFriend record;
        record.name = NullableString(entry.name);
        record.uid = NullableString("fb_" + std::to_string(number));
        user->facebook_friends.push_back(std::move(record));
        ++number;
        // The friend is passed as an index, not as a reference, because later additions can move
        // the vector's elements.
        co_await LoadPhoto(user->facebook_friends.size() - 1, std::move(entry.pictureUrl));
    }
    if (step == Step::Installed) {
        // Failed pictures are counted too, so a shortfall here means the player record or the
        // friend's entry went away during the loop.
        if (mPhotoSavedCount == mFriendsCount)
            GetNotInstalledFriendsList();
        else
            FetchFailed("the friends' pictures were cut short");
    } else {
        // The count runs on from the installed step. With 3 installed and 2 invitable friends it
        // must have reached 5.
        if (mInvitableFriendsCount + mFriendsCount == mPhotoSavedCount) {
            mBusy = false;
            HideOverlay();
            if (FBLoadFriendsPhotoDelegate callback = OnLoadPhotoFinished)
                callback();
        } else {
            FetchFailed("the invitable friends' pictures were cut short");
        }
    }
    // Reached after a cut-short list as well as a full one, so friends added so far are kept.
    // After the installed step the next query is already out, but its answer cannot be handled
    // before this save.
    Users().SaveUser();
}

engine::Task FacebookManager::LoadFriendPhoto(std::size_t friendIndex, std::string picUrl) {
    co_await LoadPhoto(friendIndex, std::move(picUrl));
}

// The index counts in the same list as for installed friends: with 3 of those, the first invitable
// friend is 3.
engine::Task FacebookManager::LoadInvatableFriendPhoto(std::size_t friendIndex,
                                                       std::string picUrl) {
    co_await LoadPhoto(friendIndex, std::move(picUrl));
}

// Downloads, checks, re-encodes and stores the picture of one friend, then reports progress. A
// failure at any of these stages is logged and still counted; just a vanished player or friend
// ends it uncounted, which the caller notices by the totals.
engine::Task FacebookManager::LoadPhoto(std::size_t friendIndex, std::string picUrl) {
    struct Download {
        bool done = false;
        std::int32_t status = 0;
        std::optional<HttpBytes> data;
    };
    // Shared with the HTTP callback, which may come after this task has been dropped and must
    // still have somewhere to write.
    auto download = std::make_shared<Download>();
    // Any other address skips the download. The data then stays unset, and the friend is treated
    // like one whose download failed, with status 0.
    if (IsWebUrl(picUrl)) {
        KobalWebClient* client = GetComponent<KobalWebClient>();
        if (client == nullptr)
            client = &Owner().AddComponent<KobalWebClient>();
        client->GET(picUrl, [download](std::int32_t status, std::optional<HttpBytes> data) {
            download->status = status;
            download->data = std::move(data);
            // Set last, because the wait below ends on this flag and the code after it reads the
            // other two fields.
            download->done = true;
        });
        engine::WaitUntil finished{[download] { return download->done; }};
        co_await finished;
    }

    // Time has passed since the call, so both the player and the index are checked anew before
    // use.
    MsgUser* user = Users().user();
    if (user == nullptr || friendIndex >= user->facebook_friends.size()) {
        co_return;
    }
    const std::string friendUid = user->facebook_friends[friendIndex].uid.Str();
    const std::filesystem::path path = PhotoPathFor(friendUid);
    std::string problem;
    if (!download->data) {
        problem = "not downloaded (status " + std::to_string(download->status) + ")";
    } else {
        std::string error;
        std::optional<engine::Image> picture = DecodeRemotePicture(*download->data, &error);
        std::optional<std::vector<std::uint8_t>> jpeg;
        // Each stage runs only if the one before it succeeded, and the first failure supplies the
        // text for the log.
        if (!picture) {
            problem = "not taken: " + error;
        } else if (!(jpeg = EncodeJpeg(*picture, kJpegQuality, &error))) {
            problem = "not encoded: " + error;
        } else if (pallamore::Status status = engine::AtomicReplaceFile(path, *jpeg); !status) {
            problem = "not written: " + status.Error();
        } else {
            // Recorded after the file is in place, so the record does not point to a picture that
            // was never written.
            user->facebook_friends[friendIndex].photoPath = NullableString(path.string());
        }
    }
    if (!problem.empty()) {
        // The friend stays without a picture (an earlier friend's file under this name goes), and
        // the fetch goes on: one picture that cannot be had does not cost the player the others.
        Log("picture of " + friendUid + " " + EscapeForLog(problem));
        // The error code overload does not throw, and a file that was not there is no error.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    ++mPhotoSavedCount;  // done, with a picture or without one

    const int total = mInvitableFriendsCount + mFriendsCount;
    if (StringTable::ExistString("str.facebook.loading.photo.percent")) {
        // Multiplied before dividing, as integers: 1 of 3 gives 33, where dividing first would
        // give 0. The zero check covers a picture loaded before any friend list has set the
        // counts.
        const int percent = total > 0 ? mPhotoSavedCount * 100 / total : 0;
        SetLoadingText(Utils::FormatText(StringTable::Get("str.facebook.loading.photo.percent"),
                                         {std::to_string(percent)}));
    } else {
        SetLoadingText(
            Utils::FormatText(StringTable::Get("str.facebook.loading.photo"),
                              {std::to_string(mPhotoSavedCount), std::to_string(total)}));
    }
}

// Common end of a failed fetch. It does not save: LoadAllFriendPhoto does that itself after a
// cut-short list. mBusy is released before the handler, which may therefore try again.
void FacebookManager::FetchFailed(std::string_view why) {
    Log(std::string("friend fetch ended: ").append(why));
    mBusy = false;
    HideOverlay();
    if (FBLoadFriendsPhotoDelegate callback = OnLoadPhotoFailed)
        callback();
}

// ---- Feed --------------------------------------------------------------------------------------

void FacebookManager::Feed(const std::string& title, const std::string& caption,
                           const std::string& url, const std::string& imgUrl) {
    ShowOverlay(std::nullopt);
    // The game stands still until FeedCallback sets the scale back, so each path below has to end
    // there.
    engine::Time::SetTimeScale(0.0f);
    if (!mSdk || !IsWebUrl(url)) {
        // Nothing to link to: the share ends at once, as refused.
        Log("share refused: the link is not a web address");
        engine::Handle<FacebookManager> self(this);
        // Posted, not called directly, so OnFeedResult comes after Feed has returned, just as with
        // a real answer.
        engine::PostToMainThread([self] {
            if (FacebookManager* m = self.Get())
                m->FeedCallback(SocialShareResult{"invalid link", "", false});
        });
        return;
    }
    SocialFeedRequest request;
    request.link = url;
    request.linkName = title;
    request.linkCaption = url;
    request.linkDescription = caption;
    // An unusable image address is left out and the share goes on without a picture.
    request.picture = IsWebUrl(imgUrl) ? imgUrl : std::string();
    engine::Handle<FacebookManager> self(this);
    // One answer per share: the first of the SDK's answer and the time-out (its own, apart from
    // the fetch's answers).
    auto answered = std::make_shared<bool>(false);
    auto onAnswer = [answered](FacebookManager& m, const SocialShareResult& result) {
        if (*answered) {
            Log("late share answer dropped");
            return;
        }
        *answered = true;
        m.FeedCallback(result);
    };
    mSdk->FeedShare(request, OnMain<SocialShareResult>(self, onAnswer));
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would stay in this temporary closure and be gone
    // when the wait ends. The wait is in real seconds because game time is stopped.
    StartTask([](FacebookManager& m, std::shared_ptr<bool> done, double timeout) -> engine::Task {
        co_await engine::WaitRealSeconds{timeout};
        if (!*done) {
            *done = true;
            Log("no answer to the share");
            m.FeedCallback(SocialShareResult{"no answer", "", false});
        }
    }(*this, answered, mAnswerTimeout));
}

void FacebookManager::FeedCallback(const SocialShareResult& result) {
    HideOverlay();
    // Set to normal speed outright; a different scale from before the share is not restored. This
    // comes before the handler, which may set its own.
    engine::Time::SetTimeScale(1.0f);
    // The results made up here for a time-out or a bad link carry an error text, so they count as
    // not posted.
    const bool posted = IsPosted(result);
    if (FBFeedDelegate callback = OnFeedResult)
        callback(posted);
}

// ---- Screenshot upload -------------------------------------------------------------------------

void FacebookManager::UploadScreenShot() {
    StartTask(UploadScreenShotTask());
}

engine::Task FacebookManager::UploadScreenShotTask() {
    // Waits until the frame has been drawn, so the reader does not catch a half-finished picture.
    co_await engine::EndOfFrame{};
    const ScreenReader& reader = InstalledScreenReader();
    std::optional<engine::Image> screen = reader ? reader() : std::nullopt;
    if (!screen || !mSdk) {
        Log("no screen to upload");
        co_return;
    }
    std::string error;
    std::optional<std::vector<std::uint8_t>> png = EncodePng(*screen, &error);
    if (!png) {
        Log("screenshot not encoded: " + error);
        co_return;
    }
    SocialGraphForm form{"image", "InteractiveConsole.png", "image/png", std::move(*png)};
    // The answer is ignored, so the upload takes no ticket, has no time-out and leaves mBusy
    // alone.
    mSdk->Api(
        "me/photos", SocialNetworkSdk::HttpMethod::POST, [](const SocialGraphResult&) {},
        std::move(form));
}

}  // namespace pallamore
