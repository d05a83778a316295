#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace engine {
class Animator;
class CanvasImage;
}  // namespace engine

namespace pallamore {

// A coin with an amount of gold that bounces on a restaurant's floor, blinks faster and faster
// and goes 3 seconds after it comes to rest; a tap collects it.
class Tip : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Tip";
    static void Describe(engine::TypeBuilder<Tip>& type);

    static constexpr float kStopSpeed = 0.4f;
    static constexpr float kWallBounce = -0.8f;
    static constexpr float kHiddenTime = 0.1f;

    // The random start speeds are drawn here.
    Tip();

    void OnTap();
    void SetAmount(std::uint64_t amount) { mAmount = amount; }
    std::uint64_t Amount() const { return mAmount; }

    void Blink();
    void Hide();
    void Show();
    void _Destroy();

    float SpeedX() const { return mSpeedX; }
    float SpeedY() const { return mSpeedY; }
    void SetSpeed(float x, float y) {
        mSpeedX = x;
        mSpeedY = y;
    }
    bool IsStopped() const { return mStop; }
    float BlinkInterval() const { return mBlinkInterval; }

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    float mSpeedX = 1.0f;
    float mSpeedY = 1.0f;
    float mGravity = 6.3f;
    float mBottomEdge = -1.12f;
    float mLeftEdge = -3.03f;
    float mRightEdge = 3.03f;
    float mElasticity = 0.5f;
    bool mStop = false;
    float mDestoryTime = 3.0f;
    std::uint64_t mAmount = 0;
    float mBlinkInterval = 0.75f;
    engine::Handle<engine::CanvasImage> mImage;
    bool mCollected = false;
};

// The rising "+amount" text of a collected tip ("UI/TipGainText").
class TipGainText : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TipGainText";
    static void Describe(engine::TypeBuilder<TipGainText>& type);

    void SetAmount(std::uint64_t amount);
    void _Destroy();

  protected:
    void OnStart() override;
};

// What the balloon needs of the HUD beyond GameUiPort: ending the whole tutorial. The HUD
// implements it next to GameUiPort; a HUD without it leaves the tutorial running.
class TutorialFinisher {
  public:
    virtual ~TutorialFinisher() = default;
    virtual void FinishTutorial() = 0;
};

// The balloon in the first restaurant's kitchen: every tap pays "gold_per_tap_balloon".
class Balloon : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Balloon";
    static void Describe(engine::TypeBuilder<Balloon>& type);

    static constexpr int kCoinsPerTap = 3;

    void OnTouch();

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    engine::Handle<engine::Animator> mAnimator;
};

}  // namespace pallamore
