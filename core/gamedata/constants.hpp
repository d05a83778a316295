#pragma once

#include <cstdint>
#include <string>

namespace pallamore {

// The build's fixed values that several parts of the game read.
struct Constants {
    static inline bool ShowFPS = true;
    static inline bool PlayBGM = true;
    static inline bool PlaySound = true;
    // Game data and string tables come from downloaded files (set once by the intro scene).
    static inline bool useDownloadData = false;
    static constexpr std::uint32_t MaxResourceCount = 999;
    static constexpr std::int32_t iPhoneSafeAreaMargin = 48;
    static inline const std::string ResourceDomain = "fs";
    static constexpr float FadeTime = 0.3f;

    // One upper unit of two-word gold: 10^16 lower-word gold.
    static constexpr std::uint64_t GoldUnitConvertThreshold = 10'000'000'000'000'000ULL;

    // True when the platform is neither iPhone nor Android.
    static bool IsDebugMode();
    // The content-service identifier, the store package id and the leaderboard id of the build.
    static std::string CmsID();
    static std::string AppID();
    static std::string LeaderboardID();
    // Uids of the two boost skills ("skill.3" price-up, "skill.2" guest-up) in the loaded game
    // data.
    static std::uint32_t PriceUpActiveSkillUid();
    static std::uint32_t GuestUpActiveSkillUid();
};

}  // namespace pallamore
