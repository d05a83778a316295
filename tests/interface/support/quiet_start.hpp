#pragma once

// For tests that open the real HUD: its start notices stay away, as for a player who ticked the
// social warning, saw the swipe hint and is signed in to the cloud without a richer copy there.
// Undo with OnlinePorts::ResetToDefaults().

#include <memory>

#include "interface/ports/online_ports.hpp"
#include "engine/system/preferences.hpp"

namespace pallamore::testing {

class SignedInCloud final : public CloudPort {
  public:
    bool CloudLoggedIn() const override { return true; }
};

// Sets the two properties (booleans are kept as 1) in `properties`, the store the test gives the
// property store, and installs the signed-in cloud.
inline void KeepStartNoticesAway(engine::PreferenceStore& properties) {
    properties.SetInt("HAS_CHECKED_SOCIALWARN", 1);
    properties.SetInt("did_show_scroll_tutorial", 1);
    OnlinePorts::InstallCloud(std::make_shared<SignedInCloud>());
}

}  // namespace pallamore::testing
