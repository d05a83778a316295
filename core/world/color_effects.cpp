/*
 * Small timed helpers for colours and object lifetimes. FadeColor blends an image's colour frame
 * by frame once started and then removes itself. BlinkColor runs colour tweens in turn, with
 * delayed calls by method name linking one to the next. The last two destroy or switch off their
 * object after a delay.
 */
#include "core/world/effects.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/tween/tween.hpp"

namespace pallamore {

// ---- FadeColor ---------------------------------------------------------------------------------

void FadeColor::Describe(engine::TypeBuilder<FadeColor>& type) {
    type.Field("Img", &FadeColor::Img)
        .Field("FromColor", &FadeColor::FromColor)
        .Field("ToColor", &FadeColor::ToColor)
        .Field("Duration", &FadeColor::Duration)
        .Method("StartFade", &FadeColor::StartFade);
}

// OnUpdate does nothing until this sets the flag; the start colour is applied here so that it
// shows without waiting for the next update.
void FadeColor::StartFade() {
    mIsStarted = true;
    if (engine::CanvasImage* image = Img.Get()) {
        image->SetColor(FromColor);
    }
}

void FadeColor::OnUpdate() {
    if (!mIsStarted) {
        return;
    }
    mElapsed += engine::Time::DeltaTime();
    // A zero duration ends at once instead of dividing by zero.
    const float t = Duration > 0.0f ? mElapsed / Duration : 1.0f;
    engine::CanvasImage* image = Img.Get();
    // The end colour is set exactly, with its own alpha, instead of the last blend. Without an
    // image the time still runs and the component still ends.
    if (t >= 1.0f) {
        if (image != nullptr) {
            image->SetColor(ToColor);
        }
        Destroy();
        return;
    }
    if (image != nullptr) {
        // Alpha is forced to full on the way, whatever the two colours hold. With a Duration of 2,
        // 0.5 seconds elapsed gives t = 0.25, a quarter of the way to ToColor.
        image->SetColor(engine::Color::Lerp(FromColor, ToColor, t).WithAlpha(255));
    }
}

// ---- BlinkColor --------------------------------------------------------------------------------

void BlinkColor::Describe(engine::TypeBuilder<BlinkColor>& type) {
    type.Field("Interval", &BlinkColor::Interval)
        .Field("FromColor", &BlinkColor::FromColor)
        .Field("ToColor", &BlinkColor::ToColor)
        .Field("Repeat", &BlinkColor::Repeat)
        .Method("StartAnim", &BlinkColor::StartAnim)
        .Method("FadeIn", &BlinkColor::FadeIn)
        .Method("FadeOut", &BlinkColor::FadeOut)
        .Method("_Destory", &BlinkColor::_Destory);
}

void BlinkColor::StartAnim() {
    // A second start while blinking restarts the blink instead of running two at once.
    CancelAllCalls();
    FadeIn();
}

void BlinkColor::FadeIn() {
    engine::TweenOptions options;
    options.duration = Interval;
    engine::Tween::ColorTo(Owner(), ToColor, options);
    // The next step is due just as this tween's duration ends. With Repeat and an Interval of 0.5,
    // a full blink takes one second; without Repeat the object is destroyed after this single
    // fade.
    CallLater(Repeat ? "FadeOut" : "_Destory", Interval);
}

void BlinkColor::FadeOut() {
    engine::TweenOptions options;
    options.duration = Interval;
    engine::Tween::ColorTo(Owner(), FromColor, options);
    CallLater("FadeIn", Interval);
}

// Without `destroy` only the pending step is cancelled, which breaks the chain; the start colour
// is not put back here.
void BlinkColor::Stop(bool destroy) {
    if (destroy) {
        Owner().Destroy();
        return;
    }
    CancelAllCalls();
}

void BlinkColor::_Destory() {
    Owner().Destroy();
}

// ---- DestroyMySelf, DeactiveMySelf -------------------------------------------------------------

void DestroyMySelf::Describe(engine::TypeBuilder<DestroyMySelf>& type) {
    type.Field("DestroyTime", &DestroyMySelf::DestroyTime)
        .Method("_Destroy", &DestroyMySelf::_Destroy);
}

// The delay is counted once, from the start, whereas DeactiveMySelf counts anew on each
// activation.
void DestroyMySelf::OnStart() {
    CallLater("_Destroy", DestroyTime);
}

void DestroyMySelf::_Destroy() {
    Owner().Destroy();
}

void DeactiveMySelf::Describe(engine::TypeBuilder<DeactiveMySelf>& type) {
    type.Field("Delay", &DeactiveMySelf::Delay).Method("Deactive", &DeactiveMySelf::Deactive);
}

void DeactiveMySelf::OnEnable() {
    // Each activation counts its own delay: one left from an earlier activation must not cut
    // this one short.
    CancelCall("Deactive");
    CallLater("Deactive", Delay);
}

void DeactiveMySelf::Deactive() {
    Owner().SetActive(false);
}

}  // namespace pallamore
