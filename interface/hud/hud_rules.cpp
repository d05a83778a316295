/*
 * Works out the HUD's amounts, choices and notification times from the values passed in, without
 * touching the scene. Only GoldGainSteps carries state between calls, its running sum; the
 * functions start afresh each time. The week schedule is built in stages: the settings are parsed
 * to hours and minutes, joined to each day's date and then formatted for the notification service.
 */
#include "interface/hud/hud_rules.hpp"

#include "core/managers/hire_manager.hpp"

namespace pallamore {

std::uint64_t GoldGainSteps::Next() {
    if (Done()) {
        return 0;
    }
    std::uint64_t step = mIncrement;
    // mSum never passes mTotal, so the subtraction can't wrap. For 101 the increment is 4: 25
    // steps reach 100 and the 26th is cut to 1.
    if (step >= mTotal - mSum) {
        step = mTotal - mSum;
    }
    mSum += step;
    return step;
}

std::uint64_t QuestRevenueValue(std::uint64_t val, std::optional<float> guestUpValue,
                                std::optional<float> priceUpValue) {
    for (const auto& value : {guestUpValue, priceUpValue}) {
        // Written as a negated comparison so that NaN is skipped too.
        if (!value || !(*value >= 1.0f)) {
            continue;
        }
        // Both divisions drop fractions: 100 with boosts of 2.5 and 3.0 becomes 50, then 16.
        const auto divisor = static_cast<std::uint64_t>(*value);
        val /= divisor;
    }
    return val;
}

std::optional<std::size_t> PickResourceDrop(const std::vector<MsgResource>& resources, float r) {
    float total = 0.0f;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        total += resources[i].prob;
        // With weights 0.2 and 0.3, a draw of 0.25 picks index 1 and a draw of 0.6 picks nothing.
        if (r <= total) {
            return i;
        }
    }
    return std::nullopt;
}

TouchUpAction TutorialTouchUp(TUTORIAL_STEP step) {
    switch (step) {
        case TUTORIAL_STEP::FIRST_COMMENT:
            return {TUTORIAL_STEP::WAIT_FOR_GUEST, false};
        case TUTORIAL_STEP::GUEST_ENTERED:
            return {TUTORIAL_STEP::WAIT_FOR_BUBBLE, false};
        case TUTORIAL_STEP::EXPLAIN_SKILL_MENU:
            return {TUTORIAL_STEP::EXPLAIN_QUEST_MENU, false};
        case TUTORIAL_STEP::EXPLAIN_QUEST_MENU:
            return {TUTORIAL_STEP::TAP_BALLON, false};
        case TUTORIAL_STEP::LAST_COMMENT:
            return {std::nullopt, true};
        // At the steps not listed a tap changes nothing; they have to be moved on from elsewhere.
        default:
            return {};
    }
}

std::string FormatPushTime(const engine::LocalDateTime& time) {
    return HireManager::LocalPushDate(time.SecondsSinceEpoch());
}

std::optional<std::pair<int, int>> ParseFireTime(std::string_view hhmm) {
    if (hhmm.size() < 4) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (hhmm[i] < '0' || hhmm[i] > '9') {
            return std::nullopt;
        }
    }
    const int hour = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
    const int minute = (hhmm[2] - '0') * 10 + (hhmm[3] - '0');
    // "0930" gives 9 and 30, while "2460" passes the digit test and is refused here.
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return std::pair{hour, minute};
}

std::vector<LocalPushEntry> BuildWeekSchedule(const engine::LocalDateTime& now,
                                              const PushFireTimes& times,
                                              const std::string& weekdayText,
                                              const std::string& weekendText) {
    std::vector<LocalPushEntry> entries;
    if (!times.weekday1 || !times.weekday2 || !times.weekend1 || !times.weekend2) {
        return entries;
    }
    for (int d = 1; d <= 7; ++d) {
        // Counting starts at tomorrow, and only the date of the result is used; the clock time
        // comes from the settings.
        const engine::LocalDateTime day = now.AddSeconds(std::int64_t{d} * 86400);
        const auto weekday = day.DayOfWeek();
        const bool weekend =
            weekday == engine::DayOfWeek::Saturday || weekday == engine::DayOfWeek::Sunday;
        const auto first = ParseFireTime(weekend ? *times.weekend1 : *times.weekday1);
        const auto second = ParseFireTime(weekend ? *times.weekend2 : *times.weekday2);
        // An unreadable weekday time drops the weekdays only; the weekend entries are still built,
        // and the other way round.
        if (!first || !second) {
            continue;
        }
        const std::string& text = weekend ? weekendText : weekdayText;
        int index = 1;
        for (const auto& [hour, minute] : {*first, *second}) {
            auto fire = engine::LocalDateTime::FromFields(day.Year(), day.Month(), day.Day(), hour,
                                                          minute, 0);
            entries.push_back({"localpush_" + std::to_string(d) + "_" + std::to_string(index),
                               FormatPushTime(*fire), text});
            ++index;
        }
    }
    return entries;
}

}  // namespace pallamore
