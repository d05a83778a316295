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

// The dialog builder of the interface as the world calls it (installed by the HUD). The default
// builds nothing: the dialog counts as cancelled at once.
class WorldDialogPort {
  public:
    virtual ~WorldDialogPort() = default;
    // Opens the dialog; returns its object (null when none was made).
    virtual engine::GameObject* ShowDialog(WorldDialogRequest request) {
        if (request.onDismiss) {
            request.onDismiss(false);
        }
        return nullptr;
    }
};

// What the world needs of the online services, which start later than the world's own layer.
// The defaults do nothing (no chat, no purchases, no patch: its completion never comes).
class WorldOnlinePort {
  public:
    virtual ~WorldOnlinePort() = default;
    using PurchaseCompletion = std::function<void(const std::string& pid, const std::string& err)>;

    // The chat's system message to the room.
    virtual void SendSystemMessage(const std::string& msg) { (void)msg; }
    // The purchase service: starts it (once) and takes its completion callback (product id,
    // error text; "" = delivered; empty: none).
    virtual void InitializePurchasing() {}
    virtual void SetPurchaseCompletion(PurchaseCompletion completion) { (void)completion; }
    // The login manager: sets do-nothing progress callbacks and `onCompleted`, then starts the
    // content patch (which reports completion at once once it has run in this process).
    virtual void StartPatch(std::function<void(bool ok)> onCompleted) { (void)onCompleted; }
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
