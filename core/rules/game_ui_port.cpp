/*
 * Holds the HUD and the skill listener in two process-wide pointers, null until set; each setter
 * stores the new pointer and returns the one it replaced.
 */
#include "core/rules/game_ui_port.hpp"

#include <utility>

namespace pallamore {

namespace {
GameUiPort* gGameUi = nullptr;
SkillListener* gSkillListener = nullptr;
}  // namespace

GameUiPort* FindGameUI() {
    return gGameUi;
}

GameUiPort* SetGameUI(GameUiPort* ui) {
    return std::exchange(gGameUi, ui);
}

SkillListener* FindSkillListener() {
    return gSkillListener;
}

SkillListener* SetSkillListener(SkillListener* listener) {
    return std::exchange(gSkillListener, listener);
}

}  // namespace pallamore
