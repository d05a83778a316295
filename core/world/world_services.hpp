#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {
class GameObject;
}  // namespace engine

namespace pallamore {

struct MsgRegion;

// One dialog the world opens through the HUD's dialog builder (generic dialog resources such as
// "UI/Dialog" and "UI/Dialog_Single"). Texts are final (already taken from the string table);
// an absent caption keeps the resource's own.
struct WorldDialogRequest {
    std::string templatePath;
    std::string title;
    std::string msg;
    std::optional<std::string> okTitle;
    std::optional<std::string> cancelTitle;
    bool pauseOnShow = false;
    bool blockTouch = false;
    // The dialog's result (true: OK), once, when it closes.
    std::function<void(bool ok)> onDismiss;
};

// What the world needs of the interface and of the online services, which come later in the
// start-up than the world's own layer. Each owner fills its hooks when it starts; an empty hook
// is skipped (the world then goes on as if the call did nothing).
struct WorldServices {
    // The HUD's dialog builder; returns the dialog object (null when none was made).
    std::function<engine::GameObject*(WorldDialogRequest request)> showDialog;
    // The chat's system message to the room.
    std::function<void(const std::string& msg)> sendSystemMessage;
    // The purchase service: starts it (once) and takes its completion callback (product id,
    // error text; "" = delivered).
    std::function<void()> initializePurchasing;
    std::function<void(std::function<void(const std::string& pid, const std::string& err)>)>
        setPurchaseCompletion;
    // The login manager: sets do-nothing progress callbacks and `onCompleted`, then starts the
    // content patch (which reports completion at once once it has run in this process).
    std::function<void(std::function<void(bool ok)> onCompleted)> startPatch;

    static WorldServices& Current();
};

// The region offer dialog ("UI/Dialog_BuyRegion") as the world drives it: the component on the
// dialog's object that implements this is given the region and the buy callback; the dialog
// never closes itself after a buy, the world does.
class RegionOfferDialog {
  public:
    virtual ~RegionOfferDialog() = default;
    virtual void SetRegion(const MsgRegion& region) = 0;
    // Set by the world: the player chose to buy (quickBuy: the gem price).
    std::function<void(const MsgRegion& region, bool quickBuy)> OnBuyRegion;
};

}  // namespace pallamore
