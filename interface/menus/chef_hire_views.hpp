#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

class MenuPanel_Chef;

// "RootHire/RootSearching": the running chef search, its bar and the quick search for gems.
class MenuChef_Searching : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuChef_Searching";
    static void Describe(engine::TypeBuilder<MenuChef_Searching>& type);

    void OnBtnQuick();
    void Refresh() {}

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

  private:
    MenuPanel_Chef* Panel() const;
};

// "RootHire/RootSearchFinish": the three applicants; one can be selected, or all skipped.
class MenuChef_SearchFinish : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuChef_SearchFinish";
    static void Describe(engine::TypeBuilder<MenuChef_SearchFinish>& type);

    void Refresh();
    void StopAllChefAnim();
    void OnBtnSkip();
    void StartAnimate(engine::GameObject* chefImg, int idx);
    void StopAnimate(engine::GameObject* chefImg);

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

  private:
    void OnSelectChef(engine::GameObject* obj);
    MenuPanel_Chef* Panel() const;
    int DimmerDepth() const;
};

// "RootHire/RootSelectedChefInfo": the selected applicant, negotiated or hired at once for gems.
class MenuChef_SelectedChefInfo : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuChef_SelectedChefInfo";
    static void Describe(engine::TypeBuilder<MenuChef_SelectedChefInfo>& type);

    void SetShowInfo(bool show);
    // `userChef` one of the player's applicants (anything else is not selected).
    void SetChefInfo(MsgUserChef* userChef);
    // The selected applicant; null when none is (or its list has since been replaced).
    MsgUserChef* GetSelectedChef() const;
    void ClearSelection() { mSelectedChef.reset(); }
    void OnBtnNego();
    void OnBtnBuy();
    void ShowNegoDialog();
    engine::GameObject* InstantiateNegoResultDialog(const MsgUserChef& userChef, bool isSucc);
    void ShowNegoResultDialog(MsgUserChef& userChef, bool isSucc);

    // Every chef slot taken: no applicant can be hired.
    static bool SlotsFull();

  protected:
    void OnEnable() override;
    void OnStart() override;

  private:
    void OnNegoResult(MsgUserChef& userChef, const MsgPrice& offer, bool isSucc);
    // The closing of a result dialog: the next search, then (after a hire) placement or the list.
    void OnResultClosed(bool hired, std::size_t chefIndex, bool confirmed);
    MenuPanel_Chef* Panel() const;

    // The selected applicant's place in the applicant list (the list may grow or be replaced:
    // no pointer into it is kept).
    std::optional<std::size_t> mSelectedChef;
};

// Gives its "FullLabel" the slots-full notice.
class MenuChef_Full : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuChef_Full";
    static void Describe(engine::TypeBuilder<MenuChef_Full>& type) { (void)type; }

  protected:
    void OnStart() override;
};

}  // namespace pallamore
