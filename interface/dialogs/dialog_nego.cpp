/*
 * Runs the salary negotiation for one applicant: a slider position becomes a gold offer and an
 * acceptance chance, and confirming makes a single random draw against that chance. The opener
 * calls SetChef first, because OnStart prices the slider's starting position from the bounds
 * stored there. Slider moves then go through CheckProb, which keeps mOffer, the labels and the OK
 * button in step. OnBtnConfirm settles the outcome before the bar plays, and OnAnimationEnd hands
 * applicant, offer and outcome to OnConfirm. mConfirmed and mEnded are the latches that keep a
 * second tap or a late event from acting again.
 */
#include "interface/dialogs/dialog_nego.hpp"

#include <cmath>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/effects.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

// A 64-bit upper word times 10^16 plus the lower word stays below 2^118, so it fits here; 64 bits
// would overflow once the upper word reaches 1845.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kUnit = 10'000'000'000'000'000ULL;  // one upper gold unit

Wide Whole(const MsgPrice& price) {
    return static_cast<Wide>(price.price_upper) * kUnit + price.price;
}

// floor(value x s) for s in [0, 1], exact: s is m x 2^-shift with a 24-bit m.
Wide ScaleDown(Wide value, float s) {
    // Written as a negated test so that a NaN also ends up at 0.
    if (!(s > 0.0f)) {
        return 0;
    }
    if (s >= 1.0f) {
        return value;
    }
    int exponent = 0;
    const float fraction = std::frexp(s, &exponent);  // s = fraction x 2^exponent
    // A float has 24 significant bits, so the cast loses nothing. Example: s = 0.5 gives fraction
    // 0.5 and exponent 0, hence mantissa 8388608 and shift 24; a value of 100 becomes 100 x
    // 8388608 / 2^24 = 50.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const int shift = 24 - exponent;  // s = mantissa / 2^shift, shift >= 24
    const std::uint64_t high = static_cast<std::uint64_t>(value >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(value);
    const Wide a = static_cast<Wide>(high) * mantissa;  // x 2^64
    const Wide b = static_cast<Wide>(low) * mantissa;
    if (shift <= 64) {
        // a counts units of 2^64, so its share of the quotient is whole and just b is rounded
        // down. The sum is at most value and cannot overflow.
        return (a << (64 - shift)) + (b >> shift);
    }
    // The product is below 2^152, so nothing of it would be left after such a shift.
    if (shift >= 192) {
        return 0;
    }
    // Cutting the low 64 bits first and shifting the rest afterwards gives the same floor as one
    // shift of the full product.
    const Wide top = a + (b >> 64);
    return shift - 64 >= 128 ? 0 : top >> (shift - 64);
}

const engine::Color kGreen{15, 149, 28, 255};
const engine::Color kRed{255, 0, 0, 255};

void SetWidgetColor(engine::GameObject& root, const char* path, engine::Color color) {
    if (auto* widget = root.FindChildComponent<engine::Widget>(path)) {
        widget->SetColor(color);
    }
}

}  // namespace

void Dialog_Nego::Describe(engine::TypeBuilder<Dialog_Nego>& type) {
    type.Method("OnBtnConfirm", &Dialog_Nego::OnBtnConfirm)
        .Method("OnBtnClose", &Dialog_Nego::OnBtnClose);
}

MsgPrice Dialog_Nego::OfferAt(const MsgPrice& minCost, const MsgPrice& maxCost, float s) {
    const Wide lo = Whole(minCost);
    const Wide hi = Whole(maxCost);
    // The difference is unsigned and would wrap for a reversed range, so a maximum at or below the
    // minimum yields the minimum at any s.
    const Wide offer = hi > lo ? lo + ScaleDown(hi - lo, s) : lo;
    // Splitting by kUnit carries between the words: from 9,999,999,999,999,900 to one upper unit
    // plus 100 the difference is 200, and s = 0.5 gives exactly upper 1, lower 0.
    return ChefDisplay::GoldPrice(static_cast<std::uint64_t>(offer / kUnit),
                                  static_cast<std::uint64_t>(offer % kUnit));
}

int Dialog_Nego::ChancePercent(float s) {
    return static_cast<int>(Chance(s) * 100.0f);
}

const char* Dialog_Nego::ThumbSprite(float p) {
    // The exact comparison works because Chance(0) is 0.9f x 0 + 0.1f, which is 0.1f itself. At s
    // = 1 the sum rounds to exactly 1.0f, which selects the last sprite; s = 0.2 gives about 0.28
    // and the second one.
    if (p == 0.1f) {
        return "bttn_slider_1";
    }
    if (p < 0.4f) {
        return "bttn_slider_2";
    }
    if (p < 0.7f) {
        return "bttn_slider_3";
    }
    return p < 1.0f ? "bttn_slider_4" : "bttn_slider_5";
}

void Dialog_Nego::SetChef(MsgUserChef& userChef) {
    mUserChef = &userChef;
    const MsgChef* templ = GameDataManager::instance().GetChef(userChef.uid);
    // These bounds feed each later OfferAt call, so they must be set before OnStart runs
    // CheckProb.
    minCost = ChefDisplay::GoldPrice(userChef.cost_min_upper, userChef.cost_min);
    maxCost = ChefDisplay::GoldPrice(userChef.cost_max_upper, userChef.cost_max);
    engine::GameObject& root = Owner();
    if (templ != nullptr) {
        const std::string icon = ChefDisplay::CuisineIcon(templ->type);
        if (!icon.empty()) {
            ChefDisplay::SetSprite(root, "TypeIcon", icon);
        }
    }
    ChefDisplay::SetSprite(root, "Star", ChefDisplay::StarSprite32(userChef.star), true);
    ChefDisplay::SetText(root, "Name", ChefDisplay::ShowFace(root, userChef, templ));
    ChefDisplay::SetText(root, "Salary", UiText("str.salary.want"));
    ChefDisplay::SetText(root, "NegoAmount", UiText("str.salary.offer"));
    ChefDisplay::SetText(root, "SalaryRange", ChefDisplay::SalaryRangeText(userChef));
    if (templ != nullptr) {
        ChefDisplay::SetText(root, "SkillDesc", ChefDisplay::SkillText(*templ));
    }
    ChefDisplay::SetText(root, "TitlePrice", UiText("str.stat.price"));
    ChefDisplay::SetText(root, "TitleGuest", UiText("str.stat.guest"));
    ChefDisplay::SetText(root, "StatPrice", ChefDisplay::StatText(userChef.stat_price));
    ChefDisplay::SetText(root, "StatGuest", ChefDisplay::StatText(userChef.stat_guest));
    ChefDisplay::FillGauge(root.FindChild("RootGaugePrice"),
                           ChefDisplay::GaugeValue(userChef.stat_price));
    ChefDisplay::FillGauge(root.FindChild("RootGaugeGuest"),
                           ChefDisplay::GaugeValue(userChef.stat_guest));
}

float Dialog_Nego::SliderValue() const {
    const engine::Slider* slider = mSlider.Get();
    return slider != nullptr ? slider->Value() : 0.0f;
}

void Dialog_Nego::SetButtons(bool ok, bool close) {
    ChefDisplay::SetButtonEnabled(Owner(), "BtnOK", ok);
    ChefDisplay::SetButtonEnabled(Owner(), "BtnClose", close);
}

void Dialog_Nego::OnStart() {
    engine::GameObject& root = Owner();
    mGameUI = FindDialogHost();
    ChefDisplay::SetActive(root, "RootProgress", false);
    // OK stays off until CheckProb at the end of this method has priced the starting position.
    ChefDisplay::SetButtonEnabled(root, "BtnOK", false);
    TakeDialogDepth(root, mGameUI);
    ChefDisplay::SetText(root, "RootProgress/ProgessLabel", UiText("str.negotiating"));
    ChefDisplay::SetText(root, "NotEnoughGold", UiText("str.not.enough.gold"));
    ComponentExtensions::SetBtnHandler(*this, "BtnOK", "OnBtnConfirm");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
    if (auto* control = root.FindChildComponent<engine::Slider>("Slider")) {
        mSlider = engine::Handle<engine::Slider>(control);
        // The slider's callback holds a handle instead of this, so a change arriving after the
        // dialog is gone does nothing.
        engine::Handle<Dialog_Nego> self(this);
        control->AddChangeCallback([self](float value) {
            if (Dialog_Nego* dialog = self.Get()) {
                dialog->OnSliderChange(value);
            }
        });
    }
    if (TutorialGate::IsAt(TUTORIAL_STEP::SLIDE_TO_MAX)) {
        SetButtons(false, false);
        PointArrowAtThumb();
    }
    CheckProb(SliderValue());
}

void Dialog_Nego::PointArrowAtThumb() {
    const engine::GameObject& root = Owner();
    const engine::GameObject* thumb = root.FindChild("Slider/Thumb");
    TutorialGate::PointArrowAt(thumb != nullptr ? thumb : root.FindChild("Slider"));
}

void Dialog_Nego::OnSliderChange(float value) {
    // Without this test a drag during the bar would change the offer that is about to be reported
    // and could switch OK on again.
    if (!mConfirmed) {
        CheckProb(value);
    }
}

void Dialog_Nego::CheckProb(float s) {
    engine::GameObject& root = Owner();
    mOffer = OfferAt(minCost, maxCost, s);
    const bool tutorial = TutorialGate::IsShowing();
    // The tutorial skips the gold check, so a player short of gold can still finish it.
    const bool affordable = tutorial || UserDataManager::instance().CanPay(mOffer);
    ChefDisplay::SetActive(root, "NotEnoughGold", !affordable);
    SetWidgetColor(root, "Slider/Gauge", affordable ? kGreen : kRed);
    SetWidgetColor(root, "Slider/Circle", affordable ? kGreen : kRed);
    ChefDisplay::SetButtonEnabled(root, "BtnOK", affordable);
    const float p = Chance(s);
    ChefDisplay::SetSprite(root, "Slider/Thumb", ThumbSprite(p));
    ChefDisplay::SetText(root, "OfferAmountLabel", ChefDisplay::GoldPriceText(mOffer));
    ChefDisplay::SetText(
        root, "ProbLabel",
        Utils::FormatText(UiText("str.format.hire.prob"), {std::to_string(ChancePercent(s))}));
    if (tutorial) {
        // Overrides the state set from affordability above: in the tutorial OK opens at a full
        // chance and nowhere else, and closing stays blocked.
        SetButtons(false, false);
        if (p >= 1.0f) {
            ChefDisplay::SetButtonEnabled(root, "BtnOK", true);
            TutorialGate::StartStep(TUTORIAL_STEP::TAP_NEGOTIATE_CONFIRM);
            TutorialGate::PointArrowAt(root.FindChild("BtnOK"));
        } else if (TutorialGate::IsAt(TUTORIAL_STEP::TAP_NEGOTIATE_CONFIRM)) {
            // Slid back from the end: the offer has to reach it again before it can be made.
            TutorialGate::StartStep(TUTORIAL_STEP::SLIDE_TO_MAX);
            PointArrowAtThumb();
        }
    }
}

void Dialog_Nego::OnBtnConfirm() {
    if (mConfirmed) {
        return;
    }
    // Set before anything else so that a second tap, a slider move or the back key can no longer
    // act. No gold is taken here; the offer is just passed on through OnConfirm.
    mConfirmed = true;
    SetButtons(false, false);
    PlayButtonFx();
    const float s = SliderValue();
    const float bonus = UserDataManager::instance().GetHireProbBonusByPassiveSkill();
    // The draw comes from the player's random source, the one the chef rolls use.
    engine::Random* random = UserDataManager::instance().Settings().random;
    const float r = (random != nullptr ? *random : engine::DefaultRandom()).Value01();
    // The bonus multiplies the chance. At s = 0.5 the chance is 0.55; a bonus of 1.2 lifts it to
    // 0.66, so a draw of 0.6 is accepted that would fail without it.
    mIsSucc = Accepts(s, bonus, r);
    if (TutorialGate::IsShowing()) {
        mIsSucc = true;
        TutorialGate::StartStep(TUTORIAL_STEP::WAIT_FOR_NEGO_RESULT);
    }
    engine::GameObject* progress = Owner().FindChild("RootProgress");
    auto* fx = progress != nullptr ? progress->GetComponent<Fx_NegoProgress>() : nullptr;
    // With no bar to wait for, the result is reported at once, so the dialog cannot hang with both
    // buttons off.
    if (fx == nullptr) {
        OnAnimationEnd();
        return;
    }
    progress->SetActive(true);
    engine::Handle<Dialog_Nego> self(this);
    // Hooked up before StartAnim, so the end of the bar finds its listener however soon it comes.
    fx->OnAnimationEnd = [self] {
        if (Dialog_Nego* dialog = self.Get()) {
            dialog->OnAnimationEnd();
        }
    };
    fx->StartAnim(mIsSucc);
}

void Dialog_Nego::OnAnimationEnd() {
    if (mEnded) {
        return;
    }
    mEnded = true;
    if (OnConfirm && mUserChef != nullptr) {
        // A copy is called, so the callback may replace or clear OnConfirm while it runs.
        const DialogNegoDelegate callback = OnConfirm;
        callback(*mUserChef, mOffer, mIsSucc);
    }
    Owner().Destroy();
}

void Dialog_Nego::OnBtnClose() {
    if (mConfirmed) {
        return;
    }
    PlayButtonFx();
    // Shares the latch with confirming, which shuts out a confirm after the close.
    mConfirmed = true;
    Owner().Destroy();
}

void Dialog_Nego::OnUpdate() {
    if (mConfirmed) {
        return;
    }
    // Not while the bar runs, nor during the tutorial.
    const engine::GameObject* progress = Owner().FindChild("RootProgress");
    if ((progress == nullptr || !progress->ActiveSelf()) && BackKeyForDialog(*this, mGameUI)) {
        OnBtnClose();
    }
}

void RegisterNegoComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Dialog_Nego>();
    // The bar's component is registered along with the dialog because OnBtnConfirm looks it up on
    // RootProgress.
    registry.Register<Fx_NegoProgress>();
}

}  // namespace pallamore
