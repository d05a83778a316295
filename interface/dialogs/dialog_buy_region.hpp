#pragma once

#include <functional>
#include <string_view>

#include "core/ports/world_ports.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

struct MsgRegion;

// The offer of a region the player does not own ("UI/Dialog_BuyRegion"): its two prices and two
// unlock conditions, the normal purchase (conditions met and price payable) and the quick one
// (price payable). It reports the choice through OnBuyRegion; the world hides, shows and destroys
// it around a purchase. The player leaves it with its close button or the back key (which the HUD
// hands to it while it is the only dialog), or by swiping to another region.
class Dialog_BuyRegion : public engine::Component, public RegionOfferDialog {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_BuyRegion";
    static void Describe(engine::TypeBuilder<Dialog_BuyRegion>& type);

    void SetRegion(const MsgRegion& region) override;
    void OnBuy();
    void OnQuickBuy();
    // Closes the offer (the close button and the back key): the world stays on the region.
    void OnBtnClose();
    const MsgRegion* Region() const { return mRegion; }

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    const MsgRegion* mRegion = nullptr;
};

// A selectable region tab (one may stand for every region).
class MenuCell_Region : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Region";
    static void Describe(engine::TypeBuilder<MenuCell_Region>& type);

    using MenuCell_Region_OnTouch = std::function<void(const MsgRegion* region, bool showAll)>;

    void SetData(const MsgRegion* region, bool showAll, MenuCell_Region_OnTouch dele);
    void CheckEnabled();
    void SetSelected(bool selected);
    void OnClick();
    const MsgRegion* Region() const { return mRegion; }

  protected:
    void OnStart() override;

  private:
    MenuCell_Region_OnTouch mDeleOnTouch;
    const MsgRegion* mRegion = nullptr;
    bool mShowAll = false;
};

}  // namespace pallamore
