#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/records/records.hpp"
#include "interface/dialogs/ui_helpers.hpp"

namespace engine {
class GameObject;
class Image;
class Sprite;
}  // namespace engine

namespace pallamore {

// What the chef screens (the chef list rows, the hiring views, the negotiation and level-up
// dialogs) show alike of a chef: its gauges, cuisine and star pictures, salary texts, name and
// friend photo. The sales its next level needs are UserDataManager::GetChefRequiredSales.
namespace ChefDisplay {

// Each child of `root` is one gauge segment, in child order: segment i (from 0) gets fill 1 when
// value >= i + 1, else max(0, value - i). Stats are shown as stat / 20 (one segment, 20 points).
void FillGauge(engine::GameObject* root, float value);
inline float GaugeValue(std::uint32_t stat) {
    return static_cast<float>(stat) / 20.0f;
}
// A stat's label beside its gauge: "+{stat}%".
std::string StatText(std::uint32_t stat);

// The cuisine's icon ("ui_icn_korea" ... "ui_icn_mx"); "" for a cuisine outside the nine.
std::string CuisineIcon(FoodType type);
// The large star marks "ui_star32_3", "ui_star32_2", else "ui_star32_1".
std::string StarSprite32(std::uint32_t star);
// The small star marks "ui_star_1" to "ui_star_3"; "" for any other count.
std::string StarSprite(std::uint32_t star);

// A gold price as the chef screens write it: with an upper word the upper-unit text, else the
// comma-grouped lower word shortened past four digits.
std::string GoldPriceText(const MsgPrice& price);
MsgPrice GoldPrice(std::uint64_t upper, std::uint64_t lower);
// "{min}~{max}" of an applicant's salary range.
std::string SalaryRangeText(const MsgUserChef& chef);

// The localized text of a string uid ("uid_N" when the table lacks it or cannot load).
std::string UidText(std::uint32_t uid);
// The template's skill text with {0} = floor(skill_value x 100).
std::string SkillText(const MsgChef& chef);

// The name a chef shows and its photo: a friend chef shows the saved friend's name and, when
// its picture reads, the photo; every other chef (a friend whose record is missing included)
// the template's name and no photo.
struct Face {
    std::string name;
    std::shared_ptr<const engine::Image> photo;
};
Face FaceOf(const MsgUserChef& chef, const MsgChef* templ);

// A chef picture from the first chef atlas ("UI/Atlas_Chef", then "UI/Atlas_Chef2") that holds
// it; the sprite's own atlas when neither does.
void SetChefSprite(engine::Sprite& sprite, const std::string& name);

// Shows the face in a dialog's "ChefImage" (sprite, always given the template icon) and
// "FBImage" (texture, the photo): exactly one of them is shown. Returns the name.
std::string ShowFace(engine::GameObject& root, const MsgUserChef& chef, const MsgChef* templ,
                     const char* imagePath = "ChefImage", const char* photoPath = "FBImage");

// The round frame of friend photos: a white disc whose alpha masks the photo (UIMask).
std::shared_ptr<const engine::Image> PhotoMask();

// Child helpers that leave a missing child alone.
using UIHelper::SetText;
void SetSprite(engine::GameObject& root, const char* path, const std::string& sprite,
               bool pixelPerfect = false);
void SetActive(engine::GameObject& root, const char* path, bool active);
// The button's disabled look on or off (taps ignored while off).
void SetButtonEnabled(engine::GameObject& root, const char* path, bool enabled);

// Plays a sound effect of the world's sound player by its FX number (nothing without one).
void PlayFx(int fx);
inline constexpr int kFxButton = 0;
inline constexpr int kFxChefSucc = 4;
inline constexpr int kFxChefFail = 5;

}  // namespace ChefDisplay
}  // namespace pallamore
