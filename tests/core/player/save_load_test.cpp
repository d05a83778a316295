/*
 * Runs UserDataManager against real files in a temporary folder and checks which stored copy of
 * the player it loads, what it writes back and what it repairs. A save travels two ways: a worker
 * replaces the file in steps, and a second copy goes to the preference store once the main thread
 * calls CheckUserPrefSave. Tests therefore wait for the workers first and run that check second
 * before they look at the preferences. The names put into the records show which source a load
 * ended up with, and the recorded events show which sources failed on the way.
 * Settings().replaceHook lets a test hold or break off the file replacement at a chosen stage.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/player/save_cipher.hpp"
#include "core/player/save_file.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/core/player/save_test_support.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {
namespace {

// Adds the save paths and two helpers to the player fixture. The paths are asked of the current
// manager on each call, so they follow when a test puts another manager in place.
class SaveLoadTest : public PlayerTest {
  public:
    std::filesystem::path Current() const { return mManager->UserDataFullPath(); }
    std::filesystem::path Backup() const { return Current().string() + ".bak"; }
    // A failed ASSERT leaves only this helper; the test that called it runs on with the failure
    // recorded.
    void Write(const std::filesystem::path& p, const Bytes& b) {
        ASSERT_TRUE(engine::WriteAllBytes(p, b).Ok());
    }
    // Brings a save to its end. The order matters: the workers must have finished before the
    // check, which stores the preference copy they handed over and may also carry out a waiting
    // quit.
    void Settle() {
        mManager->WaitForPendingSaves();
        mManager->CheckUserPrefSave();
    }
};

// ---- The load chain --------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    std::function<void(SaveLoadTest&)> setup;
    std::string wantName;  // "name" = a new player
    // The steps that failed, in order. The cases show the numbering: 1 is the save file, 2 the
    // backup, 3 the preference copy and 4 the save file again with the empty password. A source
    // that is absent records no step, and neither does the one that opens.
    std::vector<std::string> wantSteps;
};

TEST_F(SaveLoadTest, LoadChainTriesEverySourceInOrder) {
    const std::string dev = mServices.deviceId;
    const ChainCase cases[] = {
        {"nothing at all", [](SaveLoadTest&) {}, "name", {}},
        {"corrupt file with a good backup",
         [dev](SaveLoadTest& t) {
             // 48 bytes are three whole blocks, so this file is refused for its content and not
             // for its length.
             t.Write(t.Current(), Bytes(48, 0x42));
             t.Write(t.Backup(), Cipher(Named("from-backup"), dev));
         },
         "from-backup",
         {"1"}},
        {"only the preference copy",
         [dev](SaveLoadTest& t) {
             t.mServices.prefs->SetString("__userv2",
                                          Base64Encode(Cipher(Named("from-prefs"), dev)));
         },
         "from-prefs",
         {}},
        {"only the empty-password file",
         [](SaveLoadTest& t) { t.Write(t.Current(), Cipher(Named("old-empty"), "")); },
         "old-empty",
         {"1"}},
        {"bad Base64 in the preference copy",
         [](SaveLoadTest& t) { t.mServices.prefs->SetString("__userv2", "!!not base64!!"); },
         "name",
         {"3"}},
        {"a file of another device",
         [](SaveLoadTest& t) { t.Write(t.Current(), Cipher(Named("stranger"), "another-device")); },
         "name",
         {"1", "4"}},
        {"truncated file, garbage backup, good preference copy",
         [dev](SaveLoadTest& t) {
             Bytes c = Cipher(Named("x"), dev);
             // Three bytes less leave a length that is no multiple of 16, while the backup below
             // has whole blocks of garbage; the chain has to get past both kinds.
             c.resize(c.size() - 3);
             t.Write(t.Current(), c);
             t.Write(t.Backup(), Bytes(32, 7));
             t.mServices.prefs->SetString("__userv2", Base64Encode(Cipher(Named("pref"), dev)));
         },
         "pref",
         {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TestServices services(folder.Path());
        mManager = std::make_unique<UserDataManager>(services.Make());
        mServices.events = services.events;
        // Each case needs its own empty preference store. The setup functions write through
        // mServices.prefs, so the case's store is swapped in there and the fixture's own is put
        // back at the end.
        std::swap(mServices.prefs, services.prefs);
        mManager->Settings().preferences = mServices.prefs.get();
        c.setup(*this);
        mManager->Init();
        ASSERT_NE(mManager->user(), nullptr);
        EXPECT_EQ(mManager->user()->name.Str(), c.wantName);
        EXPECT_EQ(Steps(*services.events), c.wantSteps);
        // Init may have started a save into this case's folder, which is removed at the end of the
        // loop body, so the workers have to be done first.
        mManager->WaitForPendingSaves();
        std::swap(mServices.prefs, services.prefs);
        mManager->Settings().preferences = services.prefs.get();
    }
}

// A save file or backup damaged in any ordinary way (cut short, emptied, a flipped bit anywhere,
// written under another password) never loads as a player: the chain goes on to the next source,
// down to the preference copy. The record is a whole played player, as the game writes it.
TEST_F(SaveLoadTest, DamagedFilesFallBackToTheNextSourceDownToThePreferenceCopy) {
    // The damaged bytes come from a file the manager wrote itself, so the first step is a real
    // save that has fully settled.
    NewPlayer();
    mManager->user()->name = "played";
    mManager->userEnc()->Gem = 77;
    mManager->SaveUser();
    Settle();
    const Bytes good = engine::ReadAllBytes(Current()).value();
    const std::string dev = mServices.deviceId;
    // Both records are copies of the played one and differ only in name, so the loaded name tells
    // which source was used.
    MsgUser fromBackup = *mManager->user();
    fromBackup.name = "from-backup";
    MsgUser fromPrefs = *mManager->user();
    fromPrefs.name = "from-prefs";

    struct Damage {
        std::string name;
        Bytes bytes;
    };
    // Also lengthens: a size above the original appends zero bytes, which "one byte more" relies
    // on.
    const auto cut = [&good](std::size_t size) {
        Bytes b = good;
        b.resize(size);
        return b;
    };
    // The sizes cover both kinds of cut. One byte less or more breaks the block length, while "one
    // block short" and "half" keep it: a file of 112 bytes gives 112 / 32 * 16 = 48, still three
    // blocks.
    std::vector<Damage> damages = {
        {"zero length", {}},
        {"one byte short", cut(good.size() - 1)},
        {"one block short", cut(good.size() - 16)},
        {"half", cut(good.size() / 32 * 16)},
        {"one byte more", cut(good.size() + 1)},
        {"another password", Cipher(fromBackup, "another-device")},
    };
    // A record that decodes from its damaged bytes but is not in the one form the game writes
    // (here a field given twice, which decodes as the last value).
    {
        Bytes clear = EncodeRecord(*mManager->user()).Value();
        // The first byte is 40, with field number 5 above the low three bits and 0 in them; the
        // value 9 follows.
        const Bytes again = {5 << 3, 9};  // "gem" = 9, after the record's own fields
        clear.insert(clear.end(), again.begin(), again.end());
        // Encrypted under the right device id, so deciphering and padding succeed and only the
        // form of the record can make the load pass it over.
        damages.push_back({"a field given twice", SaveCipher::Encrypt(clear, dev)});
        // Fixes this entry at index 6, behind the six above; the end of the test takes it from
        // there by number.
        ASSERT_EQ(damages.size(), 7u);
    }
    // Every bit of the first block (its clear text comes out garbled: the record's first fields)
    // and of the last two (the record's end and the padding) flipped in turn. A flipped bit in
    // between may land inside a list of fixed-size numbers, which no check of a file without a
    // checksum can tell from a changed number.
    for (std::size_t byte = 0; byte < good.size(); ++byte) {
        // With a file of 160 bytes this skips bytes 16 to 127 and leaves 0 to 15 and 128 to 159,
        // 48 bytes with eight flips each. A file of 48 bytes or less is tested whole.
        if (byte >= 16 && byte + 32 < good.size()) {
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = good;
            b[byte] ^= static_cast<std::uint8_t>(1u << bit);
            damages.push_back(
                {"bit " + std::to_string(bit) + " of byte " + std::to_string(byte), std::move(b)});
        }
    }
    int loadedDamaged = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each damage runs twice. With a good backup the load must stop there; with the backup
        // damaged in the same way it must go on to the preference copy.
        for (bool backupDamaged : {false, true}) {
            SCOPED_TRACE(backupDamaged ? "backup damaged too" : "good backup");
            Write(Current(), d.bytes);
            Write(Backup(), backupDamaged ? d.bytes : Cipher(fromBackup, dev));
            mServices.prefs->SetString("__userv2", Base64Encode(Cipher(fromPrefs, dev)));
            mServices.events->clear();
            ASSERT_TRUE(mManager->LoadUser());
            ASSERT_NE(mManager->user(), nullptr);
            const std::string want = backupDamaged ? "from-prefs" : "from-backup";
            // Counts and reports the mismatch without leaving the test, so one run lists every
            // damage that was loaded or led to the wrong source.
            if (mManager->user()->name.Str() != want) {
                ++loadedDamaged;
                ADD_FAILURE() << "loaded \"" << mManager->user()->name.Str() << "\"";
            }
            // A worker still running could write over the files that the next pass lays out.
            mManager->WaitForPendingSaves();
        }
    }
    EXPECT_EQ(loadedDamaged, 0) << "of " << damages.size() * 2;

    // A record in another form than the game's own is still the player's when nothing else
    // opens: it loads, and is not kept aside for a new player.
    Write(Current(), damages[6].bytes);  // the field given twice
    // The backup and the preference copy are taken away so that the odd record is the only source
    // left.
    std::filesystem::remove(Backup());
    mServices.prefs->DeleteKey("__userv2");
    ASSERT_TRUE(mManager->LoadUser());
    EXPECT_EQ(mManager->user()->name.Str(), "played");
    // 9 and not the 77 that was saved: the repeated field at the end of the record wins.
    EXPECT_EQ(mManager->user()->gem, 9u);
    mManager->WaitForPendingSaves();
}

TEST_F(SaveLoadTest, PreferenceCopyFailureReportsTheFixedText) {
    // Well-formed Base64 for three bytes. Decoding works, and the copy fails later because three
    // bytes are no whole block.
    mServices.prefs->SetString("__userv2", "AAAA");
    mManager->Init();
    ASSERT_EQ(Steps(Events()), std::vector<std::string>{"3"});
    EXPECT_EQ(Events()[0].pairs[0].second, "The preference store is null.");
}

TEST_F(SaveLoadTest, FirstStartSavesTheNewPlayerAndItReadsBack) {
    mManager->Init();
    // Init alone has to start this first save, as the test never calls SaveUser. Settling is
    // needed for the preference copy checked at the end, and with a single save there is nothing
    // yet to rotate into a backup.
    Settle();
    EXPECT_TRUE(Events().empty());
    ASSERT_TRUE(engine::FileExists(Current()));
    EXPECT_FALSE(engine::FileExists(Backup()));
    EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), "name");
    EXPECT_FALSE(mServices.prefs->GetString("__userv2").empty());
}

TEST_F(SaveLoadTest, EmptyPasswordFileIsRewrittenUnderTheDeviceId) {
    Write(Current(), Cipher(Named("legacy"), ""));
    mManager->Init();
    // Saving uses the device id whichever password opened the file, so one save is enough to move
    // the old file over.
    mManager->SaveUser();
    Settle();
    EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), "legacy");
}

// ---- Saving ----------------------------------------------------------------------------------

TEST_F(SaveLoadTest, EmptyRecordEnciphersToOneBlock) {
    // A record with only default values encodes to no bytes at all; the one block is pure padding.
    const Bytes clear = EncodeRecord(MsgUser{}).Value();
    EXPECT_TRUE(clear.empty());
    EXPECT_EQ(SaveCipher::Encrypt(clear, "pw").size(), 16u);
}

TEST_F(SaveLoadTest, SecondSaveKeepsTheFirstAsBackupAndSameRecordGivesSameBytes) {
    StartWith(Named("p", 1));
    // StartWith may have left files behind. Without them the next save counts as the first, and a
    // backup can only come from the one after it.
    std::filesystem::remove(Current());
    std::filesystem::remove(Backup());
    mManager->SaveUser();
    Settle();
    const auto first = engine::ReadAllBytes(Current()).value();
    EXPECT_FALSE(engine::FileExists(Backup()));
    mManager->SaveUser();
    Settle();
    EXPECT_EQ(engine::ReadAllBytes(Backup()).value(), first);
    // The record did not change between the saves, so encoding and cipher must both give the same
    // result again for the files to match.
    EXPECT_EQ(engine::ReadAllBytes(Current()).value(), first);
    EXPECT_FALSE(engine::FileExists(Current().string() + ".new"));
}

TEST_F(SaveLoadTest, SaveCopiesTheWalletButNotTheStars) {
    StartWith(Named("p"));
    // The running amounts are kept in userEnc, apart from the record. A save that left out the
    // copying step would write the record's older amounts.
    auto& w = *mManager->userEnc();
    w.Gold = 11;
    w.GoldUpper = 22;
    w.Gem = 33;
    w.ChefCap = 44;
    w.Star = 55;
    mManager->SaveUser();
    Settle();
    const MsgUser saved = ReadFile(Current(), mServices.deviceId);
    EXPECT_EQ(saved.gold, 11u);
    EXPECT_EQ(saved.gold_upper, 22u);
    EXPECT_EQ(saved.gem, 33u);
    EXPECT_EQ(saved.chef_capacity, 44u);
}

TEST_F(SaveLoadTest, NothingIsSavedWhileTheTutorialShows) {
    StartWith(Named("p"));
    // Removed beforehand, so that a file found at the end could only come from the save that
    // should not happen.
    std::filesystem::remove(Current());
    mServices.tutorialShowing = true;
    mManager->SaveUser();
    // Asked before Settle, which would wait for a wrongly started save and hide it.
    EXPECT_FALSE(mManager->IsSaving());
    Settle();
    EXPECT_FALSE(engine::FileExists(Current()));
}

TEST_F(SaveLoadTest, OverlappingSavesEndWithTheNewestSnapshot) {
    StartWith(Named("p"));
    // No wait between the calls, so the saves may overlap. Each takes the amount set just before
    // it, and whatever order the workers finish in, both the file and the preference copy must end
    // with the last one, 25.
    for (std::uint64_t gem = 1; gem <= 25; ++gem) {
        mManager->userEnc()->Gem = gem;
        mManager->SaveUser();
    }
    Settle();
    EXPECT_EQ(ReadFile(Current(), mServices.deviceId).gem, 25u);
    const auto pref = Base64Decode(mServices.prefs->GetString("__userv2"));
    EXPECT_EQ(DecodeRecord<MsgUser>(SaveCipher::Decrypt(pref, mServices.deviceId)).Value().gem,
              25u);
}

// Holds every save worker that `manager` starts inside the file replacement until released.
// The owner waits for those workers before the gate ends.
class ReplaceGate {
  public:
    explicit ReplaceGate(UserDataManager& manager) : mManager(manager) {
        // Called on the worker threads. Returning true lets the replacement carry on once the gate
        // is open.
        mManager.Settings().replaceHook = [this](SaveReplaceStage) {
            std::unique_lock lock(mMutex);
            // The condition is checked again after each wake-up. mOpen is never set back, so later
            // stages and later workers pass without waiting.
            mCv.wait(lock, [this] { return mOpen; });
            return true;
        };
    }
    // Opening comes first so that a worker still held can go on. The hook refers to this object
    // and is cleared before the mutex and the condition variable are destroyed.
    ~ReplaceGate() {
        Open();
        mManager.Settings().replaceHook = {};
    }
    void Open() {
        std::lock_guard lock(mMutex);
        mOpen = true;
        mCv.notify_all();
    }

  private:
    UserDataManager& mManager;
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mOpen = false;
};

TEST_F(SaveLoadTest, QuitWaitsForEveryPendingSave) {
    // Atomic because a quit wrongly issued by a worker would be counted from another thread.
    std::atomic<int> quits{0};
    mServices.onQuit = [&] { quits.fetch_add(1); };
    StartWith(Named("p"));
    {
        ReplaceGate gate(*mManager);
        for (int i = 0; i < 3; ++i)
            mManager->SaveUser();
        ASSERT_TRUE(mManager->IsSaving());
        mManager->RequestQuit();
        mManager->CheckUserPrefSave();  // a frame while the saves are held
        EXPECT_EQ(quits.load(), 0);
        // The gate must open before the wait below: the held workers could not finish otherwise,
        // and the wait would never return.
        gate.Open();
        mManager->WaitForPendingSaves();
    }
    EXPECT_FALSE(mManager->IsSaving());
    EXPECT_EQ(quits.load(), 0) << "the quit comes on the main thread";
    // The first check after the last save carries out the quit; the second shows that the request
    // is used up and does not fire again.
    mManager->CheckUserPrefSave();
    mManager->CheckUserPrefSave();
    EXPECT_EQ(quits.load(), 1);
}

TEST_F(SaveLoadTest, QuitWithoutPendingSaveIsImmediate) {
    int quits = 0;
    mServices.onQuit = [&] { ++quits; };
    // With no save running there is nothing to wait for, so the quit comes inside this call and
    // needs no later CheckUserPrefSave.
    mManager->RequestQuit();
    EXPECT_EQ(quits, 1);
}

TEST_F(SaveLoadTest, FailedWriteStillDeliversThePreferenceCopy) {
    StartWith(Named("kept-in-prefs"));
    // False breaks the replacement off at the first stage reached. The preference copy must still
    // be handed over, and Settle stores it.
    mManager->Settings().replaceHook = [](SaveReplaceStage) { return false; };
    mManager->SaveUser();
    Settle();
    mManager->Settings().replaceHook = {};
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().back().id, "error_write_userdata");
    // The next start finds the save in the preference copy.
    std::filesystem::remove(Current());
    mManager->Init();
    EXPECT_EQ(mManager->user()->name.Str(), "kept-in-prefs");
}

TEST_F(SaveLoadTest, InterruptedRotationLeavesAReadableSaveAtEveryStage) {
    for (auto stage : {SaveReplaceStage::NewWritten, SaveReplaceStage::BackupDeleted,
                       SaveReplaceStage::CurrentToBackup, SaveReplaceStage::NewToCurrent}) {
        SCOPED_TRACE(static_cast<int>(stage));
        std::filesystem::remove(Current());
        std::filesystem::remove(Backup());
        StartWith(Named("old"));
        mManager->SaveUser();
        mManager->WaitForPendingSaves();
        mManager->SaveUser();  // a backup exists from here on
        mManager->WaitForPendingSaves();
        mManager->user()->name = "new";
        // The hook runs after its stage is done, and false stops the steps that follow. Stopped at
        // CurrentToBackup, for example, there is no current file, the old player sits in the
        // backup and the new one still in ".new". That is why either name is accepted below.
        mManager->Settings().replaceHook = [stage](SaveReplaceStage s) { return s != stage; };
        mManager->SaveUser();
        mManager->WaitForPendingSaves();
        mManager->Settings().replaceHook = {};
        // Without the preference copy, only the files left by the broken rotation can supply the
        // player.
        mServices.prefs->DeleteKey("__userv2");
        mManager->LoadUser();
        const std::string got = mManager->user()->name.Str();
        EXPECT_TRUE(got == "old" || got == "new") << got;
    }
}

// ---- Migration, new player, repairs, replacement ---------------------------------------------

TEST_F(SaveLoadTest, MigrationRewritesTheOldSaveOnceAndDeletesTheOldSources) {
    const auto old = mManager->OldUserDataFullPath();
    Write(old, Cipher(Named("from-old-version"), ""));
    Write(old.string() + ".bak", Bytes(16, 1));
    mServices.prefs->SetString("__user", "garbage");
    mManager->Init();
    // Each old source that fails leaves its step: the file under the old device identifier, its
    // garbage backup and the old preference copy. Only then is the file tried with the empty
    // password, which opens it.
    EXPECT_EQ(Steps(Events()), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(mManager->user()->name.Str(), "from-old-version");
    // Read without settling first: the rewritten save has to be on disk, and the old sources gone,
    // by the time Init returns.
    EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), "from-old-version");
    EXPECT_FALSE(engine::FileExists(old));
    EXPECT_FALSE(engine::FileExists(old.string() + ".bak"));
    EXPECT_FALSE(mServices.prefs->HasKey("__user"));
    EXPECT_EQ(mServices.prefs->GetInt("migrate_userv2"), 1);
    EXPECT_FALSE(mServices.prefs->GetString("__userv2").empty());
}

TEST_F(SaveLoadTest, MigrationRunsOnlyOnce) {
    // This mark alone keeps the migration from running. The old file below would open with its
    // device identifier, yet it is neither read nor deleted, and a new player starts.
    mServices.prefs->SetInt("migrate_userv2", 1);
    Write(mManager->OldUserDataFullPath(), Cipher(Named("old"), mServices.oldDeviceId));
    mManager->Init();
    EXPECT_EQ(mManager->user()->name.Str(), "name");
    EXPECT_TRUE(engine::FileExists(mManager->OldUserDataFullPath()));
}

TEST_F(SaveLoadTest, MigrationReadsTheOldDeviceIdentifierFirst) {
    Write(mManager->OldUserDataFullPath(), Cipher(Named("old"), mServices.oldDeviceId));
    mManager->Init();
    // No failed step means that the very first attempt, with the old device identifier, opened the
    // file.
    EXPECT_TRUE(Steps(Events()).empty());
    EXPECT_EQ(mManager->user()->name.Str(), "old");
}

TEST_F(SaveLoadTest, NewPlayerAfterRepairs) {
    mManager->Init();
    const MsgUser& u = *mManager->user();
    EXPECT_EQ(u.name.Str(), "name");
    EXPECT_EQ(u.user_id, 1u);
    EXPECT_EQ(u.gem, 10u);
    EXPECT_EQ(u.gold, 5000u);
    EXPECT_EQ(u.chef_capacity, 5u);
    ASSERT_EQ(u.foods.size(), 1u);
    EXPECT_EQ(u.foods[0].uid, uid::kFoodKorean1);
    ASSERT_EQ(u.stores.size(), 1u);
    EXPECT_EQ(u.stores[0].uid, uid::kStoreKorean1);
    EXPECT_EQ(u.stores[0].floor, 1u);
    EXPECT_EQ(u.stores[0].region, uid::kRegion1);
    EXPECT_EQ(u.stored_gold, std::vector<std::uint64_t>{0});
    ASSERT_EQ(u.skills.size(), 2u);
    EXPECT_EQ(u.skills[0].uid, uid::kSkill2);
    EXPECT_EQ(u.skills[1].uid, uid::kSkill3);
    // These lists come out at their full length with blank entries, although the new player has
    // not used a skill yet.
    EXPECT_EQ(u.skill_used_times, std::vector<std::string>(7, ""));
    EXPECT_EQ(u.skill_cooltime_remains, std::vector<float>(7, 0.0f));
    ASSERT_EQ(u.applied_chefs.size(), 3u);
    EXPECT_EQ(u.applied_chefs[0].uid, uid::kChef1);
    EXPECT_EQ(u.applied_chefs[1].uid, uid::kChef3);
    EXPECT_EQ(u.applied_chefs[2].uid, uid::kChef5);
    // Floor 1 has weight 0: the salary is the template's base salary.
    EXPECT_EQ(u.applied_chefs[2].cost_min, 500u);
    EXPECT_EQ(u.applied_chefs[2].cost_max, 1000u);
    EXPECT_EQ(u.quests.size(), 2u);
    EXPECT_EQ(u.resources, std::vector<std::uint32_t>(3, 0));
    ASSERT_EQ(u.regions.size(), 1u);
    EXPECT_EQ(u.regions[0].uid, uid::kRegion1);
    // Marks the salary update as done. The repair test below sets the same key beforehand to keep
    // that update out of its results.
    EXPECT_EQ(mServices.prefs->GetInt("updated_chef_salary"), 1);
}

TEST_F(SaveLoadTest, LoadRepairsFixChefRegionsQuestsAndGrades) {
    MsgUser user = Named("repair-me");
    AddStore(user, uid::kStoreKorean1, uid::kRegion2, 1);
    MsgUserChef placed;
    placed.uid = uid::kChef3;
    placed.floor = 1;
    placed.region = 999;
    // Same unknown region as the placed chef but floor 0, so the pair shows that the repair of the
    // region depends on the floor.
    MsgUserChef unplaced = placed;
    unplaced.floor = 0;
    user.chefs = {placed, unplaced};
    MsgUserQuest unknown;
    unknown.uid = 6999;
    user.quests.push_back(unknown);
    user.resources = {4};
    // With the migration marked as done, Init goes straight to the current save file.
    mServices.prefs->SetInt("migrate_userv2", 1);
    mServices.prefs->SetInt("updated_chef_salary", 1);
    Write(Current(), Cipher(user, mServices.deviceId));
    ASSERT_TRUE(mManager->Init());
    const MsgUser& u = *mManager->user();
    EXPECT_EQ(u.stores[0].region, uid::kRegion2);
    EXPECT_EQ(u.chefs[0].region, uid::kRegion1);
    EXPECT_EQ(u.chefs[1].region, 999u);  // unplaced chefs keep their region
    EXPECT_EQ(u.chefs[0].star, 2u);      // grade from the template
    // The unknown quest plus the two that the repairs add. Adopting a cloud copy differs: there
    // the unknown quest is dropped.
    EXPECT_EQ(u.quests.size(), 3u);      // the unknown quest is kept
    // The existing amount stays in front and the missing entries are filled with zeros.
    EXPECT_EQ(u.resources, (std::vector<std::uint32_t>{4, 0, 0}));
    ASSERT_EQ(u.regions.size(), 1u);
}

TEST_F(SaveLoadTest, CloudCopyIsRepairedAdoptedAndSaved) {
    MsgUser cloud = Named("cloud");
    // Amounts are split at 10^16: this one becomes 2 in GoldUpper and 3 in Gold once the copy is
    // adopted.
    cloud.gold = 2 * 10'000'000'000'000'000ULL + 3;
    MsgUserQuest unknown;
    unknown.uid = 6999;
    cloud.quests.push_back(unknown);
    MsgFacebookFriend fb;
    fb.uid = "fb_1";
    cloud.facebook_friends.push_back(fb);
    cloud.facebook_friends_saved = true;
    MsgUserChef chef;
    chef.uid = uid::kChef1;
    chef.is_facebook_friend = true;
    chef.facebook_uid = "fb_1";
    cloud.chefs.push_back(chef);
    NewPlayer();
    // Adopting the copy also starts a save, so settling is enough for the file to hold the cloud
    // player.
    mManager->ReplaceUserData(cloud);
    Settle();
    const MsgUser& u = *mManager->user();
    EXPECT_EQ(u.quests.size(), 2u);
    EXPECT_TRUE(u.facebook_friends.empty());
    EXPECT_FALSE(u.facebook_friends_saved);
    // Only the flag is cleared, along with the friend list; the chef keeps the friend's id.
    EXPECT_FALSE(u.chefs[0].is_facebook_friend);
    EXPECT_EQ(u.chefs[0].facebook_uid.Str(), "fb_1");
    EXPECT_EQ(mManager->userEnc()->GoldUpper, 2u);
    EXPECT_EQ(mManager->userEnc()->Gold, 3u);
    EXPECT_EQ(ReadFile(Current(), mServices.deviceId).name.Str(), "cloud");
}

TEST_F(SaveLoadTest, CloudHandOffGetsTheClearBytesOnAndroidOnly) {
    std::vector<Bytes> cloud;
    FakeCloudPort cloudPort;
    cloudPort.onWrite = [&](std::span<const std::uint8_t> b) {
        // Copies the bytes, so the later checks do not depend on the span after the callback has
        // returned.
        cloud.emplace_back(b.begin(), b.end());
    };
    ScopedPort<PlayerCloudPort> installed(cloudPort);
    StartWith(Named("c"));
    mManager->SetCloudEnabled(true);
    mManager->SetSaveToCloud(true);
    mManager->SaveUser();
    Settle();
    EXPECT_TRUE(cloud.empty());
    // The request set above is gone after this save, although nothing was handed over. It has to
    // be set again for the next one.
    EXPECT_FALSE(mManager->SaveToCloud());
    {
        engine::ScopedPlatformOverride android(engine::Platform::Android);
        mManager->SetSaveToCloud(true);
        mManager->SaveUser();
        // Settled inside the block, so that the save is finished while the platform override still
        // holds.
        Settle();
    }
    ASSERT_EQ(cloud.size(), 1u);
    // Decodes without deciphering first, which shows that the port received the plain record and
    // not the bytes of the save file.
    EXPECT_EQ(DecodeRecord<MsgUser>(cloud[0]).Value().name.Str(), "c");
}

}  // namespace
}  // namespace pallamore::testing
