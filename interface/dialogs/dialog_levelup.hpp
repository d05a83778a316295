#pragma once

#include <functional>
#include <string_view>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

class DialogHost;

// The chef level-up ("UI/Dialog_LevelUp_Success"). SetChef rolls the level's stat points, shows
// the old and new values, applies them to the chef record and saves at once; confirming only
// closes the dialog and runs OnDissMiss(true). It takes the depth above every dialog already
// open, so the back key (which confirms) reaches it while it is the top dialog.
class Dialog_Levelup_Success : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Levelup_Success";
    static void Describe(engine::TypeBuilder<Dialog_Levelup_Success>& type);

    std::function<void(bool confirmed)> OnDissMiss;

    void SetChef(MsgUserChef& userChef);
    void OnConfirm();

    // The gains of the last SetChef.
    std::uint32_t PriceGain() const { return mPriceGain; }
    std::uint32_t GuestGain() const { return mGuestGain; }

    // "StatPrice"/"StatGuest" texts: the old value alone without a gain, else old -> new.
    static std::string StatLine(std::uint32_t old, std::uint32_t gain);
    // The whole percentages {0} and {1} of the cuisine-bonus line (single precision, floored).
    static std::pair<int, int> BonusPercents(float oldBonus, float inc);

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void SetOkTappable(bool tappable);

    DialogHost* mGameUI = nullptr;
    MsgUserChef* mUserChef = nullptr;
    std::uint32_t mPriceGain = 0;
    std::uint32_t mGuestGain = 0;
    bool mClosing = false;
};

void RegisterLevelupComponents();

}  // namespace pallamore
