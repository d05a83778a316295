// Checked when the HUD tests build: the interfaces the world reaches through casts are
// implemented by the real screens, not only by the tests' doubles: the balloon finishes the tutorial through the HUD, and the world's
// region offer is the buy-region dialog.

#include <type_traits>

#include "core/ports/game_ui_port.hpp"
#include "core/ports/world_ports.hpp"
#include "core/world/tip.hpp"
#include "interface/dialogs/dialog_buy_region.hpp"
#include "interface/hud/game_ui.hpp"

namespace pallamore {

static_assert(std::is_base_of_v<GameUiPort, GameUI>, "the HUD is the world's HUD port");
static_assert(std::is_base_of_v<TutorialFinisher, GameUI>,
              "the balloon ends the tutorial through the real HUD");
static_assert(std::is_base_of_v<RegionOfferDialog, Dialog_BuyRegion>,
              "the world's region offer is the buy-region dialog");

}  // namespace pallamore
