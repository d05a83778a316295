/*
 * Tests how the system language is found from locale texts and environment values, and how the
 * platform can be overridden. The environment function picks one of four values by priority and
 * reads it as a locale. Overrides nest: each scope puts back what it replaced when it ends, so
 * they have to end in reverse order.
 */
#include "engine/system/platform_info.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SystemLanguageDetection, FromLocaleText) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // The language code is compared as a whole and without regard to case, after the country,
    // encoding and modifier parts are cut off. That is why "korean" is not taken for "ko". C,
    // POSIX and an empty text count as English, while an unfamiliar code gives Unknown.
    for (const Case& c : {
             Case{"ko_KR.UTF-8", SystemLanguage::Korean},
             Case{"KO_kr", SystemLanguage::Korean},
             Case{"zh_CN.UTF-8", SystemLanguage::Chinese},
             Case{"zh_TW.Big5", SystemLanguage::Chinese},
             Case{"zh", SystemLanguage::Chinese},
             Case{"ja_JP.eucJP", SystemLanguage::Japanese},
             Case{"de_DE@euro", SystemLanguage::German},
             Case{"fr", SystemLanguage::French},
             Case{"nl_BE", SystemLanguage::Dutch},
             Case{"it_IT.UTF-8", SystemLanguage::Italian},
             Case{"en_US.UTF-8", SystemLanguage::English},
             Case{"C", SystemLanguage::English},
             Case{"C.UTF-8", SystemLanguage::English},
             Case{"POSIX", SystemLanguage::English},
             Case{"", SystemLanguage::English},
             Case{"xx_YY", SystemLanguage::Unknown},
             Case{"korean", SystemLanguage::Unknown},
         }) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.language);
    }
}

TEST(SystemLanguageDetection, EnvironmentPriority) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        SystemLanguage expected;
    };
    // Each row empties the value that won the row before. An empty value counts as unset and
    // passes the choice on, and the first value may be a list, of which "ko:en" yields ko.
    for (const Case& c : {
             Case{"ko:en", "de_DE.UTF-8", "fr_FR", "ja_JP", SystemLanguage::Korean},
             Case{"", "de_DE.UTF-8", "fr_FR", "ja_JP", SystemLanguage::German},
             Case{"", "", "fr_FR", "ja_JP", SystemLanguage::French},
             Case{"", "", "", "ja_JP.UTF-8", SystemLanguage::Japanese},
             Case{"", "", "", "", SystemLanguage::English},
         }) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(SystemLanguageFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang),
                  c.expected);
    }
}

TEST(SystemLanguageCodes, IsoCodes) {
    EXPECT_EQ(SystemLanguageIsoCode(SystemLanguage::Korean), "ko");
    EXPECT_EQ(SystemLanguageIsoCode(SystemLanguage::Chinese), "zh");
    // Both Chinese values share one code, so the code alone cannot be turned back into the exact
    // language.
    EXPECT_EQ(SystemLanguageIsoCode(SystemLanguage::ChineseTraditional), "zh");
    EXPECT_EQ(SystemLanguageIsoCode(SystemLanguage::English), "en");
    EXPECT_EQ(SystemLanguageIsoCode(SystemLanguage::Unknown), "");
}

TEST(PlatformOverride, DesktopUnlessOverriddenAndRestored) {
    EXPECT_EQ(CurrentPlatform(), Platform::Desktop);
    {
        ScopedPlatformOverride android(Platform::Android, SystemLanguage::Korean);
        EXPECT_EQ(CurrentPlatform(), Platform::Android);
        EXPECT_EQ(CurrentSystemLanguage(), SystemLanguage::Korean);
        {
            // Given without a language, so the Korean set by the outer scope stays in force.
            ScopedPlatformOverride iphone(Platform::IPhone);
            EXPECT_EQ(CurrentPlatform(), Platform::IPhone);
            EXPECT_EQ(CurrentSystemLanguage(), SystemLanguage::Korean);  // untouched
        }
        EXPECT_EQ(CurrentPlatform(), Platform::Android);
    }
    EXPECT_EQ(CurrentPlatform(), Platform::Desktop);
}

}  // namespace
}  // namespace engine
