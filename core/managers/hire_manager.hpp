#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/managers/scene_manager.hpp"
#include "engine/scene/component.hpp"

namespace pallamore {

class UserDataManager;

// The chef search timer. A search schedules its end as the delayed call "SearchFinished" (game
// time) and a local notification; the authoritative end is the wall-clock time in the player
// record (`chef_appear_time`), from which CheckState re-derives the state at start, on resume
// and whenever the chef screens ask. Main thread only.
class HireManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HireManager";
    static void Describe(engine::TypeBuilder<HireManager>& type);

    enum class HIRE_STATE { NONE = 0, SEARCHING = 1, SEARCH_FINISHED = 2 };
    static constexpr std::string_view kLocalPushKey = "localpush_search_finished";

    static HireManager* instance;

    // The player manager to work on (tests); null = UserDataManager::instance().
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }
    // The local-notification calls; by default the platform's.
    struct LocalPush {
        std::function<void(const std::string& key, const std::string& date, const std::string& msg,
                           std::int32_t badge, const std::string& picture)>
            add;
        std::function<void(const std::string& key)> remove;
    };
    void SetLocalPush(LocalPush push) { mPush = std::move(push); }

    void StartSearching();
    void SearchFinished();
    void CheckState();
    HIRE_STATE GetHireState();
    void RefreshBadge() {}

    HIRE_STATE State() const { return mState; }

    // The notification's fire time text "yyyyMMddHHmmss" of a local date-time.
    static std::string LocalPushDate(std::int64_t localSecondsSinceEpoch);

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    UserDataManager& Users() const { return RulesPlayer(mUsers); }
    bool HasApplicants();

    HIRE_STATE mState = HIRE_STATE::NONE;
    UserDataManager* mUsers = nullptr;
    LocalPush mPush;
};

}  // namespace pallamore
