#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ports/player_ports.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog_utils.hpp"

namespace pallamore {

class DialogHost;
struct MsgQuest;

// What the share dialog needs of the HUD besides the dialog rules (the HUD on "UI Root"
// implements it): the social-network sign-in, the loading overlay and the gem gain.
class ShareHost {
  public:
    virtual ~ShareHost() = default;
    virtual void LoginToFacebook() = 0;
    // The dark loading panel with `msg` ("Loading..." when null).
    virtual void SetLoadingVisible(bool visible, const char* msg) = 0;
    // Adds gems, refreshes the gem label and saves.
    virtual void GainDia(std::uint64_t amount) = 0;
};

// The string ids of the link and the picture of a share offer.
struct ShareLinkKeys {
    std::string_view link;
    std::string_view picture;
};
ShareLinkKeys ShareLinkKeysOf(ShareType type);
// "CHEF", "BUILD", "REGION", "RESEARCH", "QUEST" or "SKILL".
std::string_view ShareTypeName(ShareType type);

// The offer to post a notable event ("UI/Dialog_Share"): "Title", "Msg", "BtnOK" (share) and
// "BtnCancel". Share signs the player in first when needed (the dialog stays), otherwise posts
// the caption with the offer's link and picture while the loading panel shows; a post that went
// through pays "reward_facebook_share" gems once, a failed one offers a retry. Cancel and the
// back key (on the top dialog, outside the tutorial) close it with the "Cancelled" event.
class Dialog_Share : public engine::Component, public ShareView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Share";
    static void Describe(engine::TypeBuilder<Dialog_Share>& type);

    void SetData(ShareType type, const std::string& msg, const std::string& desc) override;
    void OnShare();
    void OnCancel();
    ShareType Type() const { return mType; }
    const std::string& Caption() const { return mDesc; }

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void OnFeedResult(bool succ);
    ShareHost* Host() const;

    DialogHost* mGameUI = nullptr;
    ShareType mType = ShareType::CHEF;
    std::string mDesc;
    bool mClosing = false;
};

// The quest-complete notice ("UI/Dialog_Quest_Complete"): the title, the quest's icon and the
// completion message; the generic dialog on the same object does the buttons and the closing.
class Dialog_Quest_Complete : public engine::Component, public QuestCompleteView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Quest_Complete";
    static void Describe(engine::TypeBuilder<Dialog_Quest_Complete>& type);

    void SetData(const MsgQuest& quest) override;

  protected:
    void OnStart() override;
};

}  // namespace pallamore
