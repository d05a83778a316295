/*
 * Runs the offer to share an event on the social network and fills the quest-complete notice.
 * SetData gives the share dialog its type, message and caption, and the type later picks the link,
 * the picture and the logged name. OnShare hides the dialog and sends the post, and OnFeedResult
 * either pays the gems and closes or puts the offer to the player again. The closing paths set
 * mClosing before they destroy the object, and the handlers and the update test it first, so the
 * dialog is closed and logged at most once.
 */
#include "interface/prompts/share_dialog.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/records/quest_records.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

void LogShare(std::string_view result, ShareType type) {
    // The results passed here are "Posted" and "Cancelled"; a failed post writes no event.
    engine::Services().Get<PlayerPlatformPort>().LogEvent(
        "share_facebook",
        {{"result", std::string(result)}, {"type", std::string(ShareTypeName(type))}});
}

}  // namespace

// Types share pairs: CHEF and SKILL get the ".2" ids, BUILD and REGION the ".1" ids. RESEARCH and
// QUEST leave the switch for the ".3" ids below, as does a value outside the enumerators.
ShareLinkKeys ShareLinkKeysOf(ShareType type) {
    switch (type) {
        case ShareType::CHEF:
        case ShareType::SKILL:
            return {"str.url.link.2", "str.url.img.2"};
        case ShareType::BUILD:
        case ShareType::REGION:
            return {"str.url.link.1", "str.url.img.1"};
        case ShareType::RESEARCH:
        case ShareType::QUEST:
            break;
    }
    return {"str.url.link.3", "str.url.img.3"};
}

std::string_view ShareTypeName(ShareType type) {
    switch (type) {
        case ShareType::CHEF:
            return "CHEF";
        case ShareType::BUILD:
            return "BUILD";
        case ShareType::REGION:
            return "REGION";
        case ShareType::RESEARCH:
            return "RESEARCH";
        case ShareType::QUEST:
            return "QUEST";
        case ShareType::SKILL:
            return "SKILL";
    }
    // Reached only by a value outside the enumerators, since each listed one returns above.
    return "CHEF";
}

// ---- Dialog_Share ------------------------------------------------------------------------------

void Dialog_Share::Describe(engine::TypeBuilder<Dialog_Share>& type) {
    type.Method("OnShare", &Dialog_Share::OnShare).Method("OnCancel", &Dialog_Share::OnCancel);
}

void Dialog_Share::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnShare");
    ComponentExtensions::SetBtnHandler(*this, "BtnCancel", "OnCancel");
}

void Dialog_Share::OnStart() {
    // Host() looks the host up itself while this is still null, so it also works before the start.
    mGameUI = FindDialogHost();
    TakeDialogDepth(Owner(), mGameUI);
}

void Dialog_Share::OnUpdate() {
    // The null test must stand before IsTutorialShowing, which is called through the same pointer.
    if (mClosing || mGameUI == nullptr || !GetWorld().Input().BackPressed() ||
        mGameUI->IsTutorialShowing()) {
        return;
    }
    const auto* panel = Owner().GetComponent<engine::Panel>();
    // Only the dialog at the host's highest depth reacts, so with several stacked one press does
    // not close those underneath.
    if (panel != nullptr && panel->Depth() == mGameUI->GetMaxDialogDepth()) {
        // The back key only closes the offer: unlike the cancel button it reports nothing.
        mClosing = true;
        Owner().Destroy();
    }
}

ShareHost* Dialog_Share::Host() const {
    // The result is null when no host is found and also when the host does not implement
    // ShareHost, so callers test it before each use.
    return dynamic_cast<ShareHost*>(mGameUI != nullptr ? mGameUI : FindDialogHost());
}

void Dialog_Share::SetData(ShareType type, const std::string& msg, const std::string& desc) {
    mType = type;
    Utils::SetLabelText(&Owner(), "Title", "str.notice");
    UIHelper::SetLabelText(&Owner(), "Msg", msg);
    // Kept until OnShare sends it as the text of the post; it is not shown in the dialog.
    mDesc = desc;
}

void Dialog_Share::OnShare() {
    if (mClosing) {
        return;
    }
    ShareHost* host = Host();
    SocialPort& social = OnlinePorts::Social();
    // Signing in does not post by itself: the offer stays open and the player presses share again
    // afterwards.
    if (!social.IsLoggedIn()) {
        if (host != nullptr) {
            host->LoginToFacebook();
        }
        return;
    }
    const ShareLinkKeys keys = ShareLinkKeysOf(mType);
    const std::string title = UiText("str.fb.title");
    const std::string link = UiText(keys.link);
    const std::string picture = UiText(keys.picture);
    if (host != nullptr) {
        host->SetLoadingVisible(true, nullptr);
    }
    // Hidden, not destroyed, because a failed post may show the same offer again and the result
    // still needs mType.
    Owner().SetActive(false);
    // The answer may arrive when the dialog is gone; the handle then yields null and the result is
    // dropped.
    engine::Handle<Dialog_Share> self(this);
    social.Feed(title, mDesc, link, picture, [self](bool succ) {
        if (Dialog_Share* dialog = self.Get()) {
            dialog->OnFeedResult(succ);
        }
    });
}

// The loading panel goes first on both outcomes. Only success logs and pays; failure leaves
// mClosing unset so that the offer can be used again.
void Dialog_Share::OnFeedResult(bool succ) {
    ShareHost* host = Host();
    if (host != nullptr) {
        host->SetLoadingVisible(false, nullptr);
    }
    if (!succ) {
        const std::string title = UiText("str.notice");
        const std::string msg = UiText("str.msg.fb.retry");
        engine::GameObject* retry = Utils::ShowDialog("UI/Dialog", title.c_str(), msg.c_str(),
                                                      nullptr, nullptr, false, false);
        engine::Handle<Dialog_Share> self(this);
        auto* dialog = retry != nullptr ? retry->GetComponent<Dialog>() : nullptr;
        // Without a retry dialog nobody would answer the question, so the hidden offer comes
        // straight back.
        if (dialog == nullptr) {
            Owner().SetActive(true);
            return;
        }
        dialog->OnDissMiss = [self](bool again) {
            Dialog_Share* share = self.Get();
            if (share == nullptr) {
                return;
            }
            // Agreeing only shows the offer again, and a new post needs another press on share.
            // Declining closes it without an event.
            if (again) {
                share->Owner().SetActive(true);
            } else {
                share->mClosing = true;
                share->Owner().Destroy();
            }
        };
        return;
    }
    LogShare("Posted", mType);
    const auto amount = static_cast<std::uint64_t>(SettingInt("reward_facebook_share"));
    if (host != nullptr) {
        host->GainDia(amount);
    }
    const std::string title = UiText("str.notice");
    const std::string msg = Utils::FormatText(UiText("str.msg.fb.succ"), {std::to_string(amount)});
    Utils::ShowDialog("UI/Dialog_Single", title.c_str(), msg.c_str(), nullptr, nullptr, false,
                      false);
    mClosing = true;
    Owner().Destroy();
}

void Dialog_Share::OnCancel() {
    if (mClosing) {
        return;
    }
    mClosing = true;
    // Logged before Destroy, while mType is certainly still there to read.
    LogShare("Cancelled", mType);
    Owner().Destroy();
}

// ---- Dialog_Quest_Complete ---------------------------------------------------------------------

void Dialog_Quest_Complete::Describe(engine::TypeBuilder<Dialog_Quest_Complete>& type) {
    (void)type;
}

void Dialog_Quest_Complete::OnStart() {
    Utils::SetLabelText(&Owner(), "Title", "str.title.quest.complete");
}

void Dialog_Quest_Complete::SetData(const MsgQuest& quest) {
    UIHelper::SetSpriteName(&Owner(), "Icon", quest.icon.Str());
    std::string title;
    // A title id that Get rejects with an exception goes to TryGet, so the notice is still filled.
    try {
        title = StringTable::Get(quest.title);
    } catch (const StringTableError&) {
        title = StringTable::TryGet(quest.title);
    }
    UIHelper::SetLabelText(&Owner(), "Msg",
                           Utils::FormatText(UiText("str.msg.quest.complete"), {title}));
}

}  // namespace pallamore
