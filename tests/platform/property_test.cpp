// The property store's typed values on the engine's preference store.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/world.hpp"
#include "engine/system/preferences.hpp"
#include "platform/properties/kobal_game_property.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;

// Each test gets a JSON file named after itself, so tests run side by side do not share stored
// values.
class PropertyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mFile = fs::temp_directory_path() /
                ("pallamore-property-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".json");
        fs::remove(mFile);
        mStore = std::make_unique<engine::PreferenceStore>(mFile);
        KobalGameProperty::SetStoreForTesting(mStore.get());
        mProperty = &KobalGameProperty::Instance();
        mProperty->Save();  // start with needSave cleared (this may write the empty store)
        // Removes what that Save may have written, so a later check that the file exists tells of
        // a flush made by the test itself.
        fs::remove(mFile);
    }
    void TearDown() override {
        // The singleton holds a raw pointer to mStore, which is destroyed with the fixture after
        // TearDown, so the pointer is cleared first.
        KobalGameProperty::SetStoreForTesting(nullptr);
        fs::remove(mFile);
    }
    engine::World mWorld;
    fs::path mFile;
    std::unique_ptr<engine::PreferenceStore> mStore;
    KobalGameProperty* mProperty = nullptr;
};

TEST_F(PropertyTest, BoolIsTrueOnlyForTheStoredIntegerOne) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> stored;  // none: key absent
        bool defVal;
        bool expected;
    };
    // In the rows with a stored value the default is the opposite of the expected result, so an
    // answer taken from the default would fail.
    const Case cases[] = {
        {"one", 1, false, true},         {"zero", 0, true, false},
        {"two", 2, true, false},         {"minus one", -1, true, false},
        {"absent true", {}, true, true}, {"absent false", {}, false, false},
    };
    for (const Case& c : cases) {
        // Without this the "absent true" row would still find the -1 of the row before it and read
        // false.
        mStore->DeleteKey("flag");
        if (c.stored) {
            mStore->SetInt("flag", *c.stored);
        }
        EXPECT_EQ(mProperty->GetBool("flag", c.defVal), c.expected) << c.name;
    }
    // A text under the key is not the integer kind: the default answers.
    mStore->SetString("flag", "1");
    EXPECT_FALSE(mProperty->GetBool("flag", false));
}

TEST_F(PropertyTest, SettersWriteTheirKindsAndDoubleIsNarrowedToFloat) {
    mProperty->SetBool("b", true, false);
    // The default 7 is neither 0 nor 1, so the result can only come from an integer stored under
    // the key.
    EXPECT_EQ(mStore->GetInt("b", 7), 1);
    mProperty->SetBool("b", false, true);
    EXPECT_EQ(mStore->GetInt("b", 7), 0);

    mProperty->SetDouble("d", 0.1, true);
    // 0.1 has no exact binary form: as a float widened back to double it is about 0.1000000015,
    // which differs from the double 0.1. The default passed for an absent key is narrowed in the
    // same way.
    EXPECT_EQ(mProperty->GetDouble("d", 0.0), static_cast<double>(0.1f));
    EXPECT_NE(mProperty->GetDouble("d", 0.0), 0.1);
    EXPECT_EQ(mProperty->GetDouble("absent", 0.1), static_cast<double>(0.1f));

    mProperty->SetString("ignore_list", "a,b", true);
    EXPECT_EQ(mProperty->GetString("ignore_list", ""), "a,b");
    EXPECT_EQ(mProperty->GetString("absent", "def"), "def");
    mProperty->SetInt("i", -5, true);
    EXPECT_EQ(mProperty->GetInt("i", 0), -5);
    mProperty->SetFloat("f", 2.5f, true);
    EXPECT_EQ(mProperty->GetFloat("f", 0.0f), 2.5f);
}

TEST_F(PropertyTest, ValuesPersistOnlyAfterAFlushAndSaveFlushesOnlyWhenNeeded) {
    mProperty->SetBool("chat_activate", true, true);  // autoSave has no effect
    EXPECT_TRUE(mProperty->GetBool("chat_activate", false));
    EXPECT_FALSE(fs::exists(mFile));
    mStore->Reload();  // what a restart would see
    EXPECT_FALSE(mProperty->GetBool("chat_activate", false));

    mProperty->Delete("never_set");
    EXPECT_TRUE(KobalGameProperty::NeedSave());
    // Reload dropped the unsaved value, so it has to be set again before Save can write it.
    mProperty->SetBool("chat_activate", true, true);
    mProperty->Save();
    EXPECT_FALSE(KobalGameProperty::NeedSave());
    ASSERT_TRUE(fs::exists(mFile));
    mStore->Reload();
    EXPECT_TRUE(mProperty->GetBool("chat_activate", false));

    // With the file gone, a second flush would show itself by creating it again.
    fs::remove(mFile);
    mProperty->Save();  // nothing changed since the last Save: no flush
    EXPECT_FALSE(fs::exists(mFile));
}

}  // namespace
}  // namespace pallamore
