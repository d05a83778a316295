#pragma once

#include <functional>
#include <string_view>

#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace engine {
class Slider;
}  // namespace engine

namespace pallamore {

class DialogHost;

// The salary negotiation ("UI/Dialog_Nego"): a slider picks a one-time gold offer inside the
// applicant's asked range; the higher the offer, the likelier the applicant accepts. Confirming
// plays the suspense bar of "RootProgress", then reports (applicant, offer, outcome) through
// OnConfirm and destroys the dialog. Closing reports nothing.
class Dialog_Nego : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.Dialog_Nego";
    static void Describe(engine::TypeBuilder<Dialog_Nego>& type);

    using DialogNegoDelegate =
        std::function<void(MsgUserChef& userChef, const MsgPrice& offer, bool isSucc)>;
    DialogNegoDelegate OnConfirm;

    // The applicant; called by the opener before the first frame. The record must outlive the
    // dialog (it is one of the player's applicants).
    void SetChef(MsgUserChef& userChef);
    void CheckProb(float sliderValue);
    void OnBtnConfirm();
    void OnBtnClose();

    const MsgPrice& Offer() const { return mOffer; }
    bool IsSucc() const { return mIsSucc; }

    // The offer at slider position s in [0, 1]: min + (max - min) x s, worked out exactly on the
    // whole two-word amounts (the lower word always below 10^16, never above the maximum).
    static MsgPrice OfferAt(const MsgPrice& minCost, const MsgPrice& maxCost, float s);
    // The acceptance chance 0.9 x s + 0.1 (single precision).
    static float Chance(float s) { return 0.9f * s + 0.1f; }
    // The percentage written on "ProbLabel": the chance x 100 (single precision), cut to a
    // whole number. The passive hire bonus is not in it (it shows only in the outcome).
    static int ChancePercent(float s);
    // Whether a draw r in [0, 1] accepts the offer at s: r <= chance x bonus.
    static bool Accepts(float s, float bonus, float r) { return r <= Chance(s) * bonus; }
    // The thumb sprite "bttn_slider_1" ... "bttn_slider_5" for a chance.
    static const char* ThumbSprite(float chance);

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    void OnSliderChange(float value);
    void OnAnimationEnd();
    void SetButtons(bool ok, bool close);
    float SliderValue() const;
    // The tutorial's arrow onto the slider's thumb, where the offer is dragged from.
    void PointArrowAtThumb();

    MsgUserChef* mUserChef = nullptr;
    MsgPrice minCost;
    MsgPrice maxCost;
    MsgPrice mOffer;
    DialogHost* mGameUI = nullptr;
    engine::Handle<engine::Slider> mSlider;
    bool mIsSucc = false;
    bool mConfirmed = false;
    bool mEnded = false;
};

void RegisterNegoComponents();

}  // namespace pallamore
