/*
 * Plays a negotiation bar that rises, falls back, rises again and then fills up or drops to empty,
 * by the result given to StartAnim. OnUpdate moves the bar by mFillSpeed and lets mStep choose the
 * next speed, then calls OnAnimationEnd at the end. Speeds are amounts per update, not per second,
 * so the pace follows the frame rate.
 */
#include <algorithm>

#include "core/world/effects.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/sprite.hpp"

namespace pallamore {

void Fx_NegoProgress::Describe(engine::TypeBuilder<Fx_NegoProgress>& type) {
    type.Field("mFillSpeed", &Fx_NegoProgress::mFillSpeed);
}

void Fx_NegoProgress::OnCreate() {
    if (engine::GameObject* bar = Owner().FindChild("Progress")) {
        mProgressBar = engine::Handle<engine::Sprite>(bar->GetComponent<engine::Sprite>());
    }
}

void Fx_NegoProgress::StartAnim(bool succ) {
    mShowAnim = true;
    mSucc = succ;
}

void Fx_NegoProgress::OnUpdate() {
    engine::Sprite* bar = mProgressBar.Get();
    if (!mShowAnim || bar == nullptr) {
        return;
    }
    bar->SetFillAmount(bar->FillAmount() + mFillSpeed);
    const float fill = bar->FillAmount();
    bool ended = false;
    switch (mStep) {
        case 0:
            if (fill >= 0.5f) {
                mFillSpeed = std::max(0.002f, mFillSpeed - 0.0001f);
                if (fill >= 0.95f) {
                    mFillSpeed = -0.008f;
                    mStep = 1;
                }
            }
            break;
        case 1:
            // The fall slows from -0.008 by 0.0002 an update but never below 0.003 in size, so it
            // surely reaches 0.75.
            mFillSpeed = std::min(-0.003f, mFillSpeed + 0.0002f);
            if (fill <= 0.75f) {
                mFillSpeed = 0.003f;
                mStep = 2;
            }
            break;
        case 2:
            if (fill >= 0.85f) {
                mFillSpeed = std::max(0.002f, mFillSpeed - 0.0005f);
                if (mSucc) {
                    if (fill >= 1.0f) {
                        ended = true;
                    } else if (fill >= 0.9f) {
                        // Runs after the line that holds the speed at 0.002 or more, so the last
                        // stretch creeps: 0.002 becomes 0.001 on each update.
                        mFillSpeed = std::max(0.001f, mFillSpeed - 0.001f);
                    }
                } else if (fill >= 0.99f) {
                    mFillSpeed = -0.02f;
                    mStep = 3;
                }
            }
            break;
        case 3:
            ended = fill <= 0.0f;
            break;
        default:
            break;
    }
    if (ended && OnAnimationEnd) {
        // The handler may destroy the dialog and this bar with it.
        const NegoProgressDelegate handler = OnAnimationEnd;
        handler();
    }
}

}  // namespace pallamore
