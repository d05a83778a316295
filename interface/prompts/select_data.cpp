/*
 * Shows the figures of two player records side by side and reports which one the player picks.
 * SetCloudData formats both columns through FiguresOf and keeps a copy of the cloud record, which
 * Report later hands to OnSelectData with the choice. OnStart sets the headings and stops game
 * time, so the button lock has to wait in real time. Reporting leaves the dialog open, and the
 * receiver has to end it.
 */
#include "interface/prompts/select_data.hpp"

#include "core/gamedata/text_format.hpp"
#include "core/player/revenue.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

SavedDataFigures FiguresOf(const MsgUser& record, std::uint64_t gold, std::uint64_t goldUpper) {
    SavedDataFigures figures;
    figures.stores = std::to_string(record.stores.size());
    figures.revenue =
        Utils::ConvertToStringWithComma(Utils::CalcualteRevenuePerSec(record), 4, false);
    // A non-zero upper part means the amount no longer fits the plain number, so both parts go
    // into a price and are formatted together. Otherwise the lower part alone is the whole amount.
    if (goldUpper != 0) {
        MsgPrice price;
        price.type = PriceType::P_Gold;
        price.price = gold;
        price.price_upper = goldUpper;
        figures.gold = Utils::ConvertToStringWithUpperGold(price);
    } else {
        figures.gold = Utils::ConvertToStringWithComma(gold, 4, false);
    }
    return figures;
}

void Dialog_SelectData::Describe(engine::TypeBuilder<Dialog_SelectData>& type) {
    type.Method("OnBtnDevice", &Dialog_SelectData::OnBtnDevice)
        .Method("OnBtnCloud", &Dialog_SelectData::OnBtnCloud);
}

void Dialog_SelectData::SetCloudData(const MsgUser& cloudUserdata) {
    engine::GameObject* self = &Owner();
    auto& users = UserDataManager::instance();
    // Without a live record the device labels keep what they show, while the cloud column is still
    // filled.
    if (const MsgUser* device = users.user()) {
        const UserEncData* wallet = users.userEnc();
        // The device's gold comes from the wallet, not from the record, and reads as 0 when there
        // is no wallet. The cloud column takes both gold parts from its own record.
        const SavedDataFigures figures = FiguresOf(*device, wallet != nullptr ? wallet->Gold : 0,
                                                   wallet != nullptr ? wallet->GoldUpper : 0);
        UIHelper::SetLabelText(self, "Floor_Device", figures.stores);
        UIHelper::SetLabelText(self, "Revenue_Device", figures.revenue);
        UIHelper::SetLabelText(self, "Gold_Device", figures.gold);
    }
    const SavedDataFigures cloud =
        FiguresOf(cloudUserdata, cloudUserdata.gold, cloudUserdata.gold_upper);
    UIHelper::SetLabelText(self, "Floor_Cloud", cloud.stores);
    UIHelper::SetLabelText(self, "Revenue_Cloud", cloud.revenue);
    UIHelper::SetLabelText(self, "Gold_Cloud", cloud.gold);
    // Report passes this copy on, so the caller's record need not outlive this call; a choice made
    // earlier would report a default record.
    mCloudData = cloudUserdata;
}

void Dialog_SelectData::OnStart() {
    mGameUI = FindDialogHost();
    if (mGameUI != nullptr) {
        mGameUI->HideAllMenu();
        DialogPanel(Owner()).SetDepth(mGameUI->GetDialogDepth(Owner()));
    }
    // The cancel button is a real choice here: it picks the device record instead of dismissing
    // the dialog.
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnBtnDevice");
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnBtnCloud");
    const std::pair<std::string_view, std::string_view> headings[] = {
        {"Title", "str.notice"},
        {"Floor", "str.max.floor"},
        {"Revenue", "str.revenue.per.sec"},
        {"Gold", "str.gold.own"},
        {"Device", "str.device"},
        {"Cloud", "str.cloud"},
        {"Msg", "str.msg.select.data"},
    };
    for (const auto& [child, key] : headings) {
        Utils::SetLabelText(&Owner(), child, key);
    }
    // Nothing in this class sets the scale back, so whoever destroys the dialog has to do it.
    engine::Time::SetTimeScale(0.0f);
}

void Dialog_SelectData::OnUpdate() {
    // Without a host there is no top depth to compare with, so the back key is left alone.
    if (mGameUI == nullptr || !GetWorld().Input().BackPressed()) {
        return;
    }
    const auto* panel = Owner().GetComponent<engine::Panel>();
    if (panel == nullptr) {
        return;
    }
    // A dialog with panels inside: its own depth is the top minus the panels it holds, plus 1.
    const int panels =
        static_cast<int>(Owner().GetComponentsInChildren<engine::Panel>(true).size());
    // With a top depth of 12 and three panels counted, the dialog is on top when its own depth is
    // 10.
    if (panel->Depth() == mGameUI->GetMaxDialogDepth() - panels + 1) {
        Report(true);
    }
}

void Dialog_SelectData::OnBtnDevice() {
    Report(true);
}

void Dialog_SelectData::OnBtnCloud() {
    Report(false);
}

void Dialog_SelectData::Report(bool useLocalData) {
    if (OnSelectData) {
        // The dialog can report more than once, as it stays open; the copy keeps the running
        // function alive if OnSelectData is reassigned meanwhile.
        SelectDataDelegate callback = OnSelectData;
        callback(useLocalData, mCloudData);
    }
}

void Dialog_SelectData::DisableButtonForTime(float time) {
    // The lock runs as a task on this component and is skipped while the object is inactive.
    if (Owner().ActiveInHierarchy()) {
        StartTask(LockButtons(time));
    }
}

engine::Task Dialog_SelectData::LockButtons(float time) {
    for (engine::Button* button : Owner().GetComponentsInChildren<engine::Button>(true)) {
        button->SetEnabled(false);
    }
    // Real time: the dialog holds the game at time scale 0, where game time never passes.
    co_await engine::WaitRealSeconds{static_cast<double>(time)};
    // The buttons are looked up again because those found before the wait may be gone by now.
    // Every button found is enabled, even one that was already disabled before the lock.
    for (engine::Button* button : Owner().GetComponentsInChildren<engine::Button>(true)) {
        button->SetEnabled(true);
    }
}

}  // namespace pallamore
