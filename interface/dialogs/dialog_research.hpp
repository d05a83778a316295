#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/task.hpp"
#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog_utils.hpp"

namespace pallamore {

class DialogHost;

// The badge sprite, success text key and analytics name of a research bonus ("" for others).
struct ResearchBonusInfo {
    const char* sprite;
    const char* textKey;
    const char* analyticsName;
};
ResearchBonusInfo BonusInfo(MsgResearch::BonusType type);

// One resource of the research dialog's grid ("UI/ListItem_Resource"): its icon button "Icon"
// and its count "Count".
class MenuCell_Resource : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Resource";
    static void Describe(engine::TypeBuilder<MenuCell_Resource>& type);

    using MenuCell_Resource_OnTouch = std::function<void(const MsgResource& m)>;

    void SetData(const MsgResource& resource, MenuCell_Resource_OnTouch dele);
    void UpdateCount(std::int32_t count);
    void OnClick();
    const MsgResource* Resource() const { return mResource; }

  protected:
    void OnStart() override;

  private:
    MenuCell_Resource_OnTouch mDeleOnTouch;
    const MsgResource* mResource = nullptr;
};

// The research attempt ("UI/Dialog_Research"): the research's slots ("RootSlot" buttons over
// "RootSlotBG" backgrounds), the grid of the player's resources, confirm and reset. After a
// confirmation and three seconds of the "researching" effect the attempt succeeds exactly when
// the placed resources equal the recipe in any order; the placed resources are used up either
// way, the gem price only on success.
class Dialog_Research : public engine::Component, public ResearchView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Research";
    static void Describe(engine::TypeBuilder<Dialog_Research>& type);

    std::function<void()> OnBack;

    void SetData(const MsgResearch& research) override;
    void AddResource(const MsgResource& resource);
    void RemoveResource(int idx);
    void OnReset();
    void UpdateCount(const MsgResource& resource);
    void RefreshSlot();
    void OnConfirm();
    void StartResearch();
    void ShowResult();
    bool IsMatched() const;
    void OnBtnBack();

    const std::vector<std::uint32_t>& SelectedList() const { return mSelectedList; }
    // The slots the layout can show (at most its slot children); a research with more slots
    // than that cannot be confirmed.
    std::size_t UsableSlots() const;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void OnRemove(engine::GameObject* pressed);
    engine::Task BuildGrid();
    int CostResearch() const;

    const MsgResearch* mResearch = nullptr;
    DialogHost* mGameUI = nullptr;
    engine::Handle<engine::GameObject> mRootGrid;
    engine::Handle<engine::GameObject> mRootSlot;
    engine::Handle<engine::GameObject> mRootSlotBG;
    std::vector<std::uint32_t> mSelectedList;
    engine::Handle<engine::GameObject> mFx;
    bool mClosing = false;
};

// The success dialog ("UI/Dialog_Research_Complete"): the bonus gained; OK offers the share.
class Dialog_Research_Complete : public engine::Component, public ResearchView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Research_Complete";
    static void Describe(engine::TypeBuilder<Dialog_Research_Complete>& type);

    std::function<void(bool confirmed)> OnDissMiss;

    void SetData(const MsgResearch& research) override;
    void OnClick();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    DialogHost* mGameUI = nullptr;
    const MsgResearch* mResearch = nullptr;
    bool mClosing = false;
};

// The failure dialog ("UI/Dialog_Research_Fail"): OnDissMiss(true) to retry, false to close.
class Dialog_Research_Fail : public engine::Component, public ResearchView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Research_Fail";
    static void Describe(engine::TypeBuilder<Dialog_Research_Fail>& type);

    std::function<void(bool retry)> OnDissMiss;

    void SetData(const MsgResearch& research) override;
    void OnCancel();
    void OnRetry();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void Close(bool retry);
    DialogHost* mGameUI = nullptr;
    bool mClosing = false;
};

void RegisterResearchComponents();

}  // namespace pallamore
