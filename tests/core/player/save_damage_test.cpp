// The player's data folder as ordinary mistakes leave it: a device id that no longer opens the
// save, files of a run as another user, a rotation cut short, a folder that cannot be written,
// content that lacks the player's places, files far larger than the game writes. Each test starts
// from the damaged folder and shows that nothing readable is written over or deleted, and that
// the player is told what happened.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/save_file.hpp"
#include "data/records/text_keys.hpp"
#include "engine/system/preferences.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/core/player/save_test_support.hpp"
#include "tests/support/other_user.hpp"

namespace pallamore::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTheirId = "their-device-id";
constexpr std::uintmax_t kHugeFile = std::uintmax_t{100} << 30;  // 100 GiB, sparse

// The bytes of every file under `folder` by their path inside it.
std::map<std::string, Bytes> Snapshot(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.file_size() < (1u << 20)) {
            files[fs::relative(entry.path(), folder).string()] =
                engine::ReadAllBytes(entry.path()).value_or(Bytes{});
        } else if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = Bytes{0xff};  // huge: by name
        }
    }
    return files;
}

class SaveDamageTest : public PlayerTest {
  public:
    fs::path Folder() const { return mTemp.Path(); }
    fs::path Current() const { return Folder() / ".userv2.dat"; }
    fs::path Backup() const { return Folder() / ".userv2.dat.bak"; }
    fs::path NewFile() const { return Folder() / ".userv2.dat.new"; }
    void Write(const fs::path& p, const Bytes& b) { ASSERT_TRUE(engine::WriteAllBytes(p, b)); }
    void Huge(const fs::path& p) {
        Write(p, {});
        fs::resize_file(p, kHugeFile);
    }

    // A new start of the game on this folder: its preference file read anew, the device id
    // `deviceId`, the start-up run and its first save written and handed over.
    Status Restart(const std::string& deviceId) {
        if (mManager) {
            mManager->FinishSaves();
        }
        mServices.prefs = std::make_unique<engine::PreferenceStore>(Folder() / "prefs.json");
        mServices.deviceId = deviceId;
        mManager = std::make_unique<UserDataManager>(mServices.Make());
        const Status started = mManager->Init();
        mManager->FinishSaves();
        return started;
    }
    std::vector<PlayerNotice> Notices() {
        std::vector<PlayerNotice> all;
        while (auto notice = mManager->TakeNotice())
            all.push_back(std::move(*notice));
        return all;
    }
    std::string Name() const { return mManager->user() ? mManager->user()->name.Str() : "-"; }

    // The save and backup of another device id.
    void WriteTheirs() {
        Write(Current(), Cipher(Named("theirs"), kTheirId));
        Write(Backup(), Cipher(Named("theirs-before"), kTheirId));
    }
    // An empty data folder with a new preference file, nothing running on it.
    void EmptyFolder() {
        mManager.reset();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        mServices.prefs = std::make_unique<engine::PreferenceStore>(Folder() / "prefs.json");
    }
    // Each of `files` (by name) in `kept`, with the bytes it had in the data folder `before`.
    void ExpectKeptAsTheyWere(const KeptSaves& kept, const std::vector<std::string>& files,
                              const std::map<std::string, Bytes>& before) {
        const std::map<std::string, Bytes> after = Snapshot(Folder());
        for (const std::string& file : files) {
            const std::string there = fs::relative(kept.folder / file, Folder()).string();
            ASSERT_TRUE(after.count(there)) << file;
            if (before.count(file)) {
                EXPECT_EQ(after.at(there), before.at(file)) << file;
            }
        }
    }
};

// ---- Saves that do not open with the device id --------------------------------------------------

struct KeptCase {
    const char* name;
    std::function<void(SaveDamageTest&)> damage;
    std::vector<std::string> keptFiles;  // what moves aside, by name
    const char* theirPlayer;             // the player their device id brings back, or null
    const char* loaded = "name";         // the player this id plays on with ("name": a new one)
};

TEST_F(SaveDamageTest, SavesThatDoNotOpenAreKeptAsideAndComeBackWithTheirDeviceId) {
    const KeptCase cases[] = {
        {"the save and backup of another device id",
         [](SaveDamageTest& t) { t.WriteTheirs(); },
         {".userv2.dat", ".userv2.dat.bak"},
         "theirs"},
        {"only the preference copy of another device id",
         [](SaveDamageTest& t) {
             t.mServices.prefs->SetString("__userv2",
                                          Base64Encode(Cipher(Named("theirs"), kTheirId)));
             ASSERT_TRUE(t.mServices.prefs->Save());
         },
         {"preference-copy.txt"},
         "theirs"},
        {"a save file far larger than any the game writes",
         [](SaveDamageTest& t) { t.Huge(t.Current()); },
         {".userv2.dat"},
         nullptr},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyFolder();
        c.damage(*this);
        const std::map<std::string, Bytes> before = Snapshot(Folder());

        ASSERT_TRUE(Restart(mServices.deviceId));
        EXPECT_EQ(Name(), "name") << "a new player";
        const std::vector<KeptSaves> kept = ListKeptSaves(Folder());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].triedId, mServices.deviceId);
        EXPECT_EQ(Notices(),
                  (std::vector<PlayerNotice>{
                      {std::string(text_keys::kStrMsgSaveKeptAside), {kept[0].folder.string()}}}));
        ExpectKeptAsTheyWere(kept[0], c.keptFiles, before);
        EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), "name");

        if (c.theirPlayer == nullptr)
            continue;
        // Their id back in the data folder: their player comes back, and the new one in turn
        // is kept aside with the id it did not open with.
        ASSERT_TRUE(Restart(kTheirId));
        EXPECT_EQ(Name(), c.theirPlayer);
        EXPECT_TRUE(Notices().empty());
        ASSERT_EQ(ListKeptSaves(Folder()).size(), 2u);
        EXPECT_EQ(ListKeptSaves(Folder())[0].triedId, kTheirId);
        EXPECT_EQ(ReadFile(Current(), kTheirId).name.Str(), c.theirPlayer);
        // And the first id again finds its own player, kept aside by the start before.
        ASSERT_TRUE(Restart("device-id-for-tests"));
        EXPECT_EQ(Name(), "name");
    }
}

TEST_F(SaveDamageTest, FilesPassedOverForALaterSourceAreKeptAsideNotRotatedAway) {
    const KeptCase cases[] = {
        {"the save and backup of another device id, the preference copy of this one",
         [](SaveDamageTest& t) {
             t.WriteTheirs();
             t.mServices.prefs->SetString(
                 "__userv2", Base64Encode(Cipher(Named("mine"), t.mServices.deviceId)));
             ASSERT_TRUE(t.mServices.prefs->Save());
         },
         {".userv2.dat", ".userv2.dat.bak"},
         "theirs",
         "mine"},
        {"a save of another device id beside a backup of this one",
         [](SaveDamageTest& t) {
             t.Write(t.Current(), Cipher(Named("theirs"), kTheirId));
             t.Write(t.Backup(), Cipher(Named("mine"), t.mServices.deviceId));
         },
         {".userv2.dat"},
         "theirs",
         "mine"},
        {"a new file of another device id beside the save of this one",
         [](SaveDamageTest& t) {
             t.Write(t.NewFile(), Cipher(Named("theirs"), kTheirId));
             t.Write(t.Current(), Cipher(Named("mine"), t.mServices.deviceId));
         },
         {},  // the save opens first: ".new" is never read
         nullptr,
         "mine"},
    };
    const std::string myId = mServices.deviceId;
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        mServices.deviceId = myId;
        EmptyFolder();
        c.damage(*this);
        const std::map<std::string, Bytes> before = Snapshot(Folder());

        ASSERT_TRUE(Restart(myId));
        EXPECT_EQ(Name(), c.loaded);
        EXPECT_TRUE(Notices().empty()) << "the player plays on with their own record";
        // Two saves rotate every file of the data folder away.
        for (std::uint64_t gem = 2; gem <= 3; ++gem) {
            mManager->userEnc()->Gem = gem;
            mManager->SaveUser();
            mManager->FinishSaves();
        }
        EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), c.loaded);
        const std::vector<KeptSaves> kept = ListKeptSaves(Folder());
        if (c.keptFiles.empty()) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].triedId, mServices.deviceId);
        ExpectKeptAsTheyWere(kept[0], c.keptFiles, before);
        EXPECT_FALSE(fs::exists(kept[0].PreferenceCopyPath())) << "the copy that opened stays";

        // Their id back in the data folder brings their player back.
        ASSERT_TRUE(Restart(kTheirId));
        EXPECT_EQ(Name(), c.theirPlayer);
    }
}

// ---- Files this user may not read ---------------------------------------------------------------

struct ForeignCase {
    const char* name;
    std::vector<const char*> foreign;  // the files of a run as another user
    bool deviceIdUnreadable;
};

TEST_F(SaveDamageTest, FilesOfARunAsAnotherUserAreLeftAsTheyAreAndNothingIsSavedOverThem) {
    const ForeignCase cases[] = {
        {"the save and its backup", {".userv2.dat", ".userv2.dat.bak"}, false},
        {"the preference file holding the only copy", {"prefs.json"}, false},
        {"the device id", {}, true},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        mManager.reset();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        const bool saveFilesForeign = c.foreign.size() == 2;
        {
            engine::PreferenceStore prefs(Folder() / "prefs.json");
            prefs.SetInt("migrate_userv2", 1);
            if (!saveFilesForeign) {
                prefs.SetString("__userv2",
                                Base64Encode(Cipher(Named("mine"), mServices.deviceId)));
            }
            ASSERT_TRUE(prefs.Save());
        }
        if (saveFilesForeign || c.deviceIdUnreadable) {
            Write(Current(), Cipher(Named("mine", 7), mServices.deviceId));
            Write(Backup(), Cipher(Named("mine", 6), mServices.deviceId));
        }
        GiveToGameUser(Folder());
        for (const char* file : c.foreign)
            ForeignFile(Folder() / file);
        const std::map<std::string, Bytes> before = Snapshot(Folder());
        const std::string problem =
            c.deviceIdUnreadable ? "'" + (Folder() / "device_id").string() +
                                       "' cannot be read: owner root (uid 0), rights rw-------"
                                 : "";

        EXPECT_TRUE(RunAsGameUser([&] {
            mServices.deviceIdProblem = problem;
            ASSERT_TRUE(Restart(mServices.deviceId));
            EXPECT_EQ(Name(), "name") << "the game goes on with a player it does not save";
            EXPECT_FALSE(mManager->SavingAllowed());
            const std::vector<PlayerNotice> notices = Notices();
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].key, text_keys::kStrMsgSaveNoAccess);
            ASSERT_EQ(notices[0].args.size(), 1u);
            for (const char* file : c.foreign) {
                EXPECT_NE(notices[0].args[0].find("'" + (Folder() / file).string() + "'"),
                          std::string::npos)
                    << notices[0].args[0];
            }
            EXPECT_NE(notices[0].args[0].find("rights"), std::string::npos);
            for (int i = 0; i < 3; ++i)
                mManager->SaveUser();
            EXPECT_FALSE(mManager->IsSaving());
            mManager->FinishSaves();
            if (!saveFilesForeign && !c.deviceIdUnreadable) {
                EXPECT_FALSE(mServices.prefs->Save()) << "nor is the preference file written";
            }
        }));
        EXPECT_EQ(Snapshot(Folder()), before) << "not a file more, less or changed";

        // The folder fixed by hand: the player is there again.
        for (const char* file : c.foreign)
            OwnFileAgain(Folder() / file);
        EXPECT_TRUE(RunAsGameUser([&] {
            mServices.deviceIdProblem.clear();
            ASSERT_TRUE(Restart(mServices.deviceId));
            EXPECT_EQ(Name(), "mine");
            EXPECT_TRUE(mManager->SavingAllowed());
        }));
    }
}

// ---- The last crash window ----------------------------------------------------------------------

TEST_F(SaveDamageTest, ACompleteNewFileIsReadWhenARotationWasCutShortBetweenItsRenames) {
    const Bytes before = Cipher(Named("before"), mServices.deviceId);
    Write(Current(), before);
    ASSERT_TRUE(Restart(mServices.deviceId));
    ASSERT_EQ(Name(), "before");

    // The next save is killed between its two renames: every later step fails as in a dead
    // process, and the preference copy it would hand over is never stored.
    mManager->user()->name = "newest";
    auto killed = std::make_shared<bool>(false);
    mManager->Settings().replaceHook = [killed](SaveReplaceStage stage) {
        *killed = *killed || stage == SaveReplaceStage::CurrentToBackup;
        return !*killed;
    };
    mManager->SaveUser();
    mManager->WaitForPendingSaves();
    mManager.reset();
    EXPECT_FALSE(engine::FileExists(Current()));
    EXPECT_EQ(engine::ReadAllBytes(Backup()).value(), before);
    ASSERT_TRUE(engine::FileExists(NewFile()));

    ASSERT_TRUE(Restart(mServices.deviceId));
    EXPECT_EQ(Name(), "newest");
    EXPECT_TRUE(ListKeptSaves(Folder()).empty());

    // ".new" is now the only copy of the newest player: a save killed half way through writing
    // the next one leaves it as it was.
    mManager->user()->name = "lost";
    engine::SetAtomicWriteFaultHook([](engine::AtomicWriteStage stage) {
        return stage != engine::AtomicWriteStage::HalfWritten;
    });
    mManager->SaveUser();
    mManager->WaitForPendingSaves();
    engine::SetAtomicWriteFaultHook(nullptr);
    mManager.reset();
    ASSERT_TRUE(Restart(mServices.deviceId));
    EXPECT_EQ(Name(), "newest");
}

// ---- Saves that cannot be written ---------------------------------------------------------------

struct UnwritableCase {
    const char* name;
    std::function<void(SaveDamageTest&)> damage;
    const char* cause;  // words of the error the player is shown
    bool asGameUser;
    std::function<void(SaveDamageTest&)> mend;  // the player fixes the disk
    bool filesStay = true;                      // the last save is still there
};

TEST_F(SaveDamageTest, FailingSavesAreRetriedAndThePlayerIsToldOnceInWordsAboutStorage) {
    const UnwritableCase cases[] = {
        {"a backup that cannot be removed",
         [](SaveDamageTest& t) {
             fs::remove(t.Backup());
             fs::create_directories(t.Backup() / "in-the-way");
         },
         "cannot delete", false, [](SaveDamageTest& t) { fs::remove_all(t.Backup()); }},
        {"a folder that cannot be written",
         [](SaveDamageTest& t) {
             fs::permissions(t.Folder(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         "cannot create", true,
         [](SaveDamageTest& t) { fs::permissions(t.Folder(), fs::perms::owner_all); }},
        {"a disk that takes no more bytes",
         [](SaveDamageTest&) {
             // Every write stops short, as on a full disk (in the child process only).
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{16, RLIM_INFINITY};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         "cannot write", true,
         [](SaveDamageTest&) {
             const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
         }},
        {"the data folder removed while the game runs",
         [](SaveDamageTest& t) { fs::remove_all(t.Folder()); }, "cannot create", false,
         [](SaveDamageTest& t) { fs::create_directories(t.Folder()); }, false},
    };
    for (const UnwritableCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(Folder(), fs::perms::owner_all);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        GiveToGameUser(Folder());
        auto run = [&] {
            ASSERT_TRUE(Restart(mServices.deviceId));
            mManager->SaveUser();  // a backup from here on
            mManager->FinishSaves();
            const Bytes kept = engine::ReadAllBytes(Current()).value();
            c.damage(*this);
            auto attempts = std::make_shared<std::atomic<int>>(0);
            mManager->Settings().replaceHook = [attempts](SaveReplaceStage stage) {
                if (stage == SaveReplaceStage::NewWritten)
                    attempts->fetch_add(1);
                return true;
            };
            mServices.events->clear();
            for (std::uint64_t gem = 1; gem <= 3; ++gem) {
                mManager->userEnc()->Gem = gem;
                mManager->SaveUser();
                mManager->FinishSaves();
            }
            if (std::string(c.cause) == "cannot delete") {
                EXPECT_EQ(attempts->load(), 9) << "each save tried three times";
            }
            EXPECT_EQ(std::count_if(
                          Events().begin(), Events().end(),
                          [](const RecordedEvent& e) { return e.id == "error_write_userdata"; }),
                      3);
            const std::vector<PlayerNotice> notices = Notices();
            ASSERT_EQ(notices.size(), 1u) << "once while the saves keep failing";
            EXPECT_EQ(notices[0].key, text_keys::kStrMsgSaveFailed);
            ASSERT_EQ(notices[0].args.size(), 2u);
            EXPECT_NE(notices[0].args[0].find(c.cause), std::string::npos) << notices[0].args[0];
            EXPECT_EQ(notices[0].args[1], Folder().string());
            if (c.filesStay) {
                EXPECT_EQ(engine::ReadAllBytes(Current()).value(), kept) << "the last save stays";
            }
            EXPECT_FALSE(fs::exists(NewFile().string() + ".tmp")) << "nothing half written stays";

            // Once the disk takes the bytes again, the next save is written.
            c.mend(*this);
            mManager->userEnc()->Gem = 4;
            mManager->SaveUser();
            mManager->FinishSaves();
            EXPECT_EQ(ReadFile(Current(), mServices.deviceId).gem, 4u);
            EXPECT_TRUE(Notices().empty());
        };
        if (c.asGameUser)
            EXPECT_TRUE(RunAsGameUser(run));
        else
            run();
    }
    fs::permissions(Folder(), fs::perms::owner_all);
}

// ---- Content that lacks the player's places -----------------------------------------------------

TEST_F(SaveDamageTest, ContentWithoutThePlayersPlacesIsNotUsedAndTheSaveStaysAsItWas) {
    MsgUser player = Named("far-along");
    AddStore(player, uid::kStoreKorean1, uid::kRegion2, 1, 7);
    for (std::uint32_t region : {uid::kRegion1, uid::kRegion2}) {
        MsgUserRegion owned;
        owned.uid = region;
        player.regions.push_back(owned);
    }
    mServices.prefs->SetInt("migrate_userv2", 1);
    Write(Current(), Cipher(player, mServices.deviceId));
    const std::map<std::string, Bytes> before = Snapshot(Folder());

    struct Content {
        const char* name;
        std::function<void(MsgGameData&)> spoil;
    };
    const Content contents[] = {
        {"without the player's second region",
         [](MsgGameData& d) {
             std::erase_if(d.regions, [](const MsgRegion& r) { return r.uid == uid::kRegion2; });
         }},
        {"without restaurants", [](MsgGameData& d) { d.stores.clear(); }},
        {"empty", [](MsgGameData& d) { d = MsgGameData{}; }},
    };
    for (const Content& content : contents) {
        SCOPED_TRACE(content.name);
        MsgGameData doc = MakeGameData();
        content.spoil(doc);
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));
        EXPECT_FALSE(mManager->Init());
        EXPECT_FALSE(GameDataManager::instance().IsLoaded()) << "as after a failed load";
        EXPECT_EQ(mManager->user(), nullptr);
        mManager->FinishSaves();
        EXPECT_EQ(Snapshot(Folder()), before);
    }

    // The good content back: the restaurant is where it was.
    ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(MakeGameData()));
    ASSERT_TRUE(mManager->Init());
    ASSERT_EQ(mManager->user()->stores.size(), 1u);
    EXPECT_EQ(mManager->user()->stores[0].region, uid::kRegion2);
    EXPECT_EQ(mManager->user()->stores[0].floor, 1u);
    EXPECT_EQ(mManager->user()->stores[0].lev, 7u);
}

}  // namespace
}  // namespace pallamore::testing
