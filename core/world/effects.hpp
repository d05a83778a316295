#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace engine {
class Animator;
class CanvasImage;
class Sprite;
}  // namespace engine

namespace pallamore {

// Fades an image's colour from FromColor to ToColor over Duration on the fixed step, then
// removes itself. Added at run time (the region scroll's background).
class FadeColor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FadeColor";
    static void Describe(engine::TypeBuilder<FadeColor>& type);

    engine::Handle<engine::CanvasImage> Img;
    engine::Color FromColor;
    engine::Color ToColor;
    float Duration = 0.3f;

    void StartFade();
    bool IsStarted() const { return mIsStarted; }
    float Elapsed() const { return mElapsed; }

  protected:
    void OnUpdate() override;

  private:
    bool mIsStarted = false;
    float mElapsed = 0.0f;
};

// Destroys its object DestroyTime seconds after its first frame.
class DestroyMySelf : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DestroyMySelf";
    static void Describe(engine::TypeBuilder<DestroyMySelf>& type);

    float DestroyTime = 1.0f;
    void _Destroy();

  protected:
    void OnStart() override;
};

// Deactivates its object Delay seconds after each activation.
class DeactiveMySelf : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DeactiveMySelf";
    static void Describe(engine::TypeBuilder<DeactiveMySelf>& type);

    float Delay = 1.0f;
    void Deactive();

  protected:
    void OnEnable() override;
};

// Blinks a widget's colour between FromColor and ToColor (the HUD's collect button).
class BlinkColor : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BlinkColor";
    static void Describe(engine::TypeBuilder<BlinkColor>& type);

    float Interval = 0.5f;
    engine::Color FromColor;
    engine::Color ToColor;
    bool Repeat = true;

    void StartAnim();
    void Stop(bool destroy);
    void FadeIn();
    void FadeOut();
    void _Destory();
};

// A coin of the HUD's coin shower: flies on a quadratic curve from where it was placed to the
// gold counter at (0, -471) at 1500 units per second, then goes back to the pool, leaving a
// twinkle when ShowFx is set.
class Fx_Coin : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Fx_Coin";
    static void Describe(engine::TypeBuilder<Fx_Coin>& type);

    static constexpr float kEndX = 0.0f;
    static constexpr float kEndY = -471.0f;
    static constexpr float kFlightSpeed = 1500.0f;
    static constexpr float kTwinkleSpread = 60.0f;

    float StartPointX = 0.0f;
    float StartPointY = 0.0f;
    float ControlPointX = 0.0f;
    float ControlPointY = 0.0f;
    float EndPointX = kEndX;
    float EndPointY = kEndY;
    float CurveX = 0.0f;
    float CurveY = 0.0f;
    float BezierTime = 0.0f;
    float Speed = 0.0f;
    bool ShowFx = false;

    // Starts a new flight from the coin's current local position.
    void Reset();
    void SetSpeed(float speed) { Speed = speed; }

  protected:
    void OnUpdate() override;

  private:
    void LeaveTwinkle();
};

// A coin thrown by a balloon tap: rises and falls under gravity until it lands at or below
// y = -1.11, twinkles there and goes back to the pool when its "Twinkle" animation ends.
class Fx_Coin_Balloon : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Fx_Coin_Balloon";
    static void Describe(engine::TypeBuilder<Fx_Coin_Balloon>& type);

    static constexpr float kGround = -1.11f;
    static constexpr float kAnimSpeed = 3.0f;

    float SpeedX = 0.0f;
    float SpeedY = 0.0f;

    bool IsMoving() const { return mMove; }
    // End of the "Twinkle" animation.
    void OnAnimEnd();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

  private:
    engine::Animator* FetchAnimator();

    float mAccY = -10.0f;
    engine::Handle<engine::Animator> mAnimator;
    bool mMove = true;
};

// A coin inside a skill effect: each activation dips, rises and settles 0.48 above its start.
class Fx_Coin_Skill : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Fx_Coin_Skill";
    static void Describe(engine::TypeBuilder<Fx_Coin_Skill>& type);

    static constexpr float kRise = 0.48f;

    bool IsActive() const { return mIsActive; }
    float StartPosY() const { return mStartPosY; }
    // Animation event: deactivates the object.
    void Hide();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

  private:
    bool mIsActive = true;
    float mStartPosY = 0.0f;
    float mSpeedY = 0.0f;
    float mAccY = 0.0f;
};

// The bar of the salary negotiation: rises, falls back, rises again and either ends full
// (success) or drains to empty (failure), then reports the end. Counts frames, not time.
class Fx_NegoProgress : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Fx_NegoProgress";
    static void Describe(engine::TypeBuilder<Fx_NegoProgress>& type);

    using NegoProgressDelegate = std::function<void()>;
    NegoProgressDelegate OnAnimationEnd;

    void StartAnim(bool succ);
    int Step() const { return mStep; }
    float FillSpeed() const { return mFillSpeed; }

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    engine::Handle<engine::Sprite> mProgressBar;
    float mFillSpeed = 0.008f;
    std::int32_t mStep = 0;
    bool mSucc = false;
    bool mShowAnim = false;
};

// A frame-by-frame sprite animation over `frames`: resource paths of pictures for a world image
// (engine.CanvasImage) or sprite names of the atlas of a widget sprite (engine.Sprite) on the
// same object. A negative framerate plays backwards; without loop it stops past the last frame
// (and, with hideWhenFinished, deactivates its object).
class SpriteFrameAnimation : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SpriteFrameAnimation";
    static void Describe(engine::TypeBuilder<SpriteFrameAnimation>& type);

    std::int32_t framerate = 20;
    bool ignoreTimeScale = true;
    bool loop = true;
    std::vector<std::string> frames;
    bool hideWhenFinished = false;

    void Play();
    void Pause();
    void ResetToBeginning();
    bool isPlaying() const { return Enabled(); }
    std::int32_t framesPerSecond() const { return framerate; }
    void SetFramesPerSecond(std::int32_t fps) { framerate = fps; }
    std::int32_t FrameIndex() const { return mIndex; }
    // The frame now shown ("" before the first).
    const std::string& ShownFrame() const { return mShown; }

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    std::int32_t FirstIndex() const;
    double Now() const;
    void UpdateSprite();

    engine::Handle<engine::CanvasImage> mImage;
    engine::Handle<engine::Sprite> mSprite;
    bool mSearched = false;
    std::int32_t mIndex = 0;
    double mUpdate = 0.0;
    std::string mShown;
};

}  // namespace pallamore
