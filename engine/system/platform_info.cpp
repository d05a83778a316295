/*
 * Answers which platform and language the program should assume, with an optional override for
 * each kept in globals behind one mutex. Without an override the platform is Desktop, and the
 * language is worked out from environment variables on each call: the first non-empty one is cut
 * down to its language part and looked up in a code table. ScopedPlatformOverride changes the same
 * globals for its lifetime.
 */
#include "engine/system/platform_info.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace engine {
namespace {

// Guards both overrides below; nullopt in either means that no override is set.
std::mutex gMutex;
std::optional<Platform> gPlatform;
std::optional<SystemLanguage> gLanguage;

// Unset and empty variables look the same to the caller. The view points into the environment's
// own storage, so use it before anything changes that variable.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

struct LanguageCode {
    std::string_view code;
    SystemLanguage language;
};

// Searched in both directions, code to language and language to code, so each code and each
// language may appear once only.
constexpr std::array<LanguageCode, 11> kCodes{{
    {"en", SystemLanguage::English},
    {"ko", SystemLanguage::Korean},
    {"zh", SystemLanguage::Chinese},
    {"ja", SystemLanguage::Japanese},
    {"nl", SystemLanguage::Dutch},
    {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},
    {"it", SystemLanguage::Italian},
    {"es", SystemLanguage::Spanish},
    {"pt", SystemLanguage::Portuguese},
    {"ru", SystemLanguage::Russian},
}};

// Changes ASCII letters only, and so does not depend on the C locale as std::tolower does.
char Lower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

}  // namespace

std::string_view PlatformName(Platform platform) {
    switch (platform) {
        case Platform::Desktop:
            return "Desktop";
        case Platform::Android:
            return "Android";
        case Platform::IPhone:
            return "IPhone";
    }
    return "Desktop";
}

Platform CurrentPlatform() {
    std::lock_guard lock(gMutex);
    return gPlatform.value_or(Platform::Desktop);
}

void SetPlatformOverride(std::optional<Platform> platform) {
    std::lock_guard lock(gMutex);
    gPlatform = platform;
}

std::string_view SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Unknown:
            return "Unknown";
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::Korean:
            return "Korean";
        case SystemLanguage::Chinese:
            return "Chinese";
        case SystemLanguage::ChineseSimplified:
            return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional:
            return "ChineseTraditional";
        case SystemLanguage::Japanese:
            return "Japanese";
        case SystemLanguage::Dutch:
            return "Dutch";
        case SystemLanguage::French:
            return "French";
        case SystemLanguage::German:
            return "German";
        case SystemLanguage::Italian:
            return "Italian";
        case SystemLanguage::Spanish:
            return "Spanish";
        case SystemLanguage::Portuguese:
            return "Portuguese";
        case SystemLanguage::Russian:
            return "Russian";
    }
    return "Unknown";
}

std::string_view SystemLanguageIsoCode(SystemLanguage language) {
    switch (language) {
        // These two have no row in kCodes, so without this case they would end up with an empty
        // code.
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional:
            return "zh";
        case SystemLanguage::Unknown:
            return "";
        default:
            break;
    }
    for (const LanguageCode& entry : kCodes) {
        if (entry.language == language) {
            return entry.code;
        }
    }
    return "";
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of("_.@-");
    const std::string_view head = locale.substr(0, end);
    // Tested before lowercasing, so only these exact spellings count. "C.UTF-8" is cut to "C" and
    // gives English, while "c" reaches the table and gives Unknown.
    if (head.empty() || head == "C" || head == "POSIX") {
        return SystemLanguage::English;
    }
    std::string code;
    for (char ch : head) {
        code.push_back(Lower(ch));
    }
    for (const LanguageCode& entry : kCodes) {
        if (entry.code == code) {
            return entry.language;
        }
    }
    return SystemLanguage::Unknown;
}

SystemLanguage SystemLanguageFromEnvironment(std::string_view language, std::string_view lcAll,
                                             std::string_view lcMessages, std::string_view lang) {
    // "de:fr" gives "de". With ":fr" the first entry is empty, so the search moves on to lcAll and
    // "fr" is not looked at.
    const std::string_view first = language.substr(0, language.find(':'));
    // The first non-empty value decides, even when its language is not in the table: "sv" followed
    // by a lang of "de_DE" gives Unknown, not German.
    for (std::string_view value : {first, lcAll, lcMessages, lang}) {
        if (!value.empty()) {
            return SystemLanguageFromLocale(value);
        }
    }
    return SystemLanguage::English;
}

SystemLanguage CurrentSystemLanguage() {
    {
        // The inner block releases the lock before the environment is read, as only the override
        // needs guarding.
        std::lock_guard lock(gMutex);
        if (gLanguage) {
            return *gLanguage;
        }
    }
    return SystemLanguageFromEnvironment(Env("LANGUAGE"), Env("LC_ALL"), Env("LC_MESSAGES"),
                                         Env("LANG"));
}

void SetSystemLanguageOverride(std::optional<SystemLanguage> language) {
    std::lock_guard lock(gMutex);
    gLanguage = language;
}

// An empty argument leaves that setting as it is; it does not clear an existing override. The
// globals are written directly because the setters would lock gMutex a second time, and both
// values change under one lock.
ScopedPlatformOverride::ScopedPlatformOverride(std::optional<Platform> platform,
                                               std::optional<SystemLanguage> language)
    : mSetPlatform(platform.has_value()), mSetLanguage(language.has_value()) {
    std::lock_guard lock(gMutex);
    mPreviousPlatform = gPlatform;
    mPreviousLanguage = gLanguage;
    if (mSetPlatform) {
        gPlatform = platform;
    }
    if (mSetLanguage) {
        gLanguage = language;
    }
}

// Puts back only what the constructor set. Overlapping objects must be destroyed in reverse order,
// or an older value is restored over a newer one.
ScopedPlatformOverride::~ScopedPlatformOverride() {
    std::lock_guard lock(gMutex);
    if (mSetPlatform) {
        gPlatform = mPreviousPlatform;
    }
    if (mSetLanguage) {
        gLanguage = mPreviousLanguage;
    }
}

}  // namespace engine
