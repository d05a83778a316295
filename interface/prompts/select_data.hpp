#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "data/records/user_records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

class DialogHost;

// The choice between the device's player record and a cloud copy ("UI/Dialog_SelectData"): the
// number of restaurants, the estimated gold per second and the gold of both, side by side
// ("Floor_Device", "Revenue_Device", "Gold_Device" and the same with "_Cloud"). "BtnCancel" and
// the back key (while it is the top dialog, also during the tutorial) keep the device record,
// "BtnOK" takes the cloud copy; each only reports the choice through OnSelectData. The dialog
// stops the game while it shows and never closes itself: the HUD confirms, applies, destroys it
// and gives the time scale back.
class Dialog_SelectData : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_SelectData";
    static void Describe(engine::TypeBuilder<Dialog_SelectData>& type);

    using SelectDataDelegate = std::function<void(bool useLocalData, const MsgUser& cloudData)>;

    SelectDataDelegate OnSelectData;

    // Fills both columns; the device column from the live player record and wallet.
    void SetCloudData(const MsgUser& cloudUserdata);
    void OnBtnDevice();
    void OnBtnCloud();
    // Locks every button for `time` seconds of real time (the game is stopped meanwhile).
    void DisableButtonForTime(float time);
    const MsgUser& CloudData() const { return mCloudData; }

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    engine::Task LockButtons(float time);
    void Report(bool useLocalData);

    DialogHost* mGameUI = nullptr;
    MsgUser mCloudData;
};

// The figures of one column: stores of every region, the revenue estimate (comma format, four
// digits) and the gold (one decimal with the unit word from 10^16 on).
struct SavedDataFigures {
    std::string stores;
    std::string revenue;
    std::string gold;
};
SavedDataFigures FiguresOf(const MsgUser& record, std::uint64_t gold, std::uint64_t goldUpper);

}  // namespace pallamore
