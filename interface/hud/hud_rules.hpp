#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/game_ui_port.hpp"
#include "data/records/food_records.hpp"
#include "engine/system/date_time.hpp"

namespace pallamore {

// The animated gold gain: `amount` spread over about 25 frames. The step is max(1, n / 25); the
// last step adds exactly the rest, so a gain of n takes ceil(n / step) frames (100: 25, 101: 26,
// 7: 7, 49: 49).
class GoldGainSteps {
  public:
    explicit GoldGainSteps(std::uint64_t amount)
        : mTotal(amount), mIncrement(amount / 25 > 0 ? amount / 25 : 1) {}

    bool Done() const { return mSum >= mTotal; }
    // The amount of the next frame's step (0 once done).
    std::uint64_t Next();
    std::uint64_t Added() const { return mSum; }

  private:
    std::uint64_t mTotal;
    std::uint64_t mSum = 0;
    std::uint64_t mIncrement;
};

// The revenue per second the quests see: `val` divided (whole numbers) by the whole part of the
// value of each running boost skill, guest-up first. A boost value below 1 would divide by 0:
// that division is skipped.
std::uint64_t QuestRevenueValue(std::uint64_t val, std::optional<float> guestUpValue,
                                std::optional<float> priceUpValue);

// The timed resource drop for a draw `r` in [0, 1]: the first resource, in list order, at which
// the running total of the weights reaches `r`; empty when `r` is above the total.
std::optional<std::size_t> PickResourceDrop(const std::vector<MsgResource>& resources, float r);

// What a tap anywhere does to the tutorial at `step`: move to the next step, finish, or nothing.
struct TouchUpAction {
    std::optional<TUTORIAL_STEP> next;
    bool finish = false;
};
TouchUpAction TutorialTouchUp(TUTORIAL_STEP step);

// A fire time as 14 digits "yyyyMMddHHmmss".
std::string FormatPushTime(const engine::LocalDateTime& time);

struct LocalPushEntry {
    std::string key;
    std::string date;
    std::string text;
    friend bool operator==(const LocalPushEntry&, const LocalPushEntry&) = default;
};

// The four "HHmm" settings of the week schedule (empty when the game data lacks one).
struct PushFireTimes {
    std::optional<std::string> weekday1;
    std::optional<std::string> weekday2;
    std::optional<std::string> weekend1;
    std::optional<std::string> weekend2;
};

// Hour and minute of an "HHmm" text; empty when it is not four digits of a real time.
std::optional<std::pair<int, int>> ParseFireTime(std::string_view hhmm);

// The two notifications of each of the seven days after `now` ("localpush_{d}_1" and "_2"),
// with the weekend texts and times on Saturdays and Sundays. A day is skipped while any of the
// four times is missing or unusable.
std::vector<LocalPushEntry> BuildWeekSchedule(const engine::LocalDateTime& now,
                                              const PushFireTimes& times,
                                              const std::string& weekdayText,
                                              const std::string& weekendText);

// Seconds after leaving at which the "gold full" notification fires, and the absence from
// which a return fills every till.
inline constexpr std::int64_t kGoldFullPushDelaySeconds = 185;
inline constexpr double kAwayFillSeconds = 180.0;
inline bool IsAwayLongEnough(double awaySeconds) {
    return awaySeconds >= kAwayFillSeconds;
}

}  // namespace pallamore
