#pragma once

#include <optional>
#include <string_view>

namespace engine {

// The platform the game believes it runs on. The running program is always Desktop; game tests
// override it to drive the phone branches.
enum class Platform { Desktop = 0, Android = 1, IPhone = 2 };

std::string_view PlatformName(Platform platform);  // "Desktop", "Android", "IPhone"

// The current platform: the override when set, else Desktop.
Platform CurrentPlatform();
void SetPlatformOverride(std::optional<Platform> platform);

// The user's language as the system reports it.
enum class SystemLanguage {
    Unknown = 0,
    English,
    Korean,
    Chinese,  // every "zh" locale (zh_CN, zh_TW, zh_HK ...) is reported as Chinese as a whole
    ChineseSimplified,   // never detected from the environment; for callers and tests
    ChineseTraditional,  // never detected from the environment; for callers and tests
    Japanese,
    Dutch,
    French,
    German,
    Italian,
    Spanish,
    Portuguese,
    Russian,
};

std::string_view SystemLanguageName(SystemLanguage language);  // "English", "Korean", ...

// Two-letter ISO 639-1 code: "en", "ko", "zh", "ja", "nl", "fr", "de", "it", "es", "pt", "ru";
// "" for Unknown.
std::string_view SystemLanguageIsoCode(SystemLanguage language);

// The language of one POSIX locale text such as "ko_KR.UTF-8", "de", "zh_TW.Big5" or
// "fr_FR@euro". "C", "POSIX" and "" are English; a language we do not list is Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

// Detection from environment values (empty = unset), in priority order: the first entry of
// LANGUAGE (a ':' list), then LC_ALL, LC_MESSAGES, LANG. Unset everywhere is English.
SystemLanguage SystemLanguageFromEnvironment(std::string_view language, std::string_view lcAll,
                                             std::string_view lcMessages, std::string_view lang);

// The system language: the override when set, else detected from the process environment (read
// on every call).
SystemLanguage CurrentSystemLanguage();
void SetSystemLanguageOverride(std::optional<SystemLanguage> language);

// Test helper: sets the platform and/or the language for its lifetime, then restores.
class ScopedPlatformOverride {
  public:
    explicit ScopedPlatformOverride(std::optional<Platform> platform,
                                    std::optional<SystemLanguage> language = std::nullopt);
    ~ScopedPlatformOverride();
    ScopedPlatformOverride(const ScopedPlatformOverride&) = delete;
    ScopedPlatformOverride& operator=(const ScopedPlatformOverride&) = delete;

  private:
    std::optional<Platform> mPreviousPlatform;
    std::optional<SystemLanguage> mPreviousLanguage;
    bool mSetPlatform;
    bool mSetLanguage;
};

}  // namespace engine
