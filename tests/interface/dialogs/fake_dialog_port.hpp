#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/service_slots.hpp"
#include "interface/dialogs/dialog_host.hpp"

namespace pallamore {

// The dialogs' port with settable answers; an unset one keeps the default.
class FakeDialogPort final : public DialogPort {
  public:
    std::function<void()> playButtonFx;
    std::function<std::optional<std::string>(std::string_view table, std::string_view key)>
        localizedString;

    void PlayButtonFx() override {
        if (playButtonFx) {
            playButtonFx();
        }
    }
    std::optional<std::string> LocalizedString(std::string_view table,
                                               std::string_view key) override {
        return localizedString ? localizedString(table, key)
                               : DialogPort::LocalizedString(table, key);
    }

    // Installs a fresh fake in the DialogPort slot and returns it.
    static FakeDialogPort& Install() {
        auto port = std::make_shared<FakeDialogPort>();
        engine::Services().Install<DialogPort>(port);
        return *port;
    }
};

}  // namespace pallamore
