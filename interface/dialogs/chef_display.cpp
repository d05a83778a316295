/*
 * Turns chef data into what dialogs show: gauges, icon names, price, salary and skill texts, and a
 * chef's face. The text helpers build on each other, with UidText and GoldPriceText at the bottom,
 * and return strings for the caller to place. The widget helpers look nodes up by path below a
 * given root and skip those that are absent, so layouts may leave parts out. ShowFace joins both
 * sides: it fills the picture nodes and returns the name to display.
 */
#include "interface/dialogs/chef_display.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/format/number_format.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/atlas.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/dialogs/ui_helpers.hpp"

namespace pallamore::ChefDisplay {

// Each child covers one unit of the value: 2.5 over five sprites fills them 1, 1, 0.5, 0 and 0. A
// child without a sprite is skipped but still uses up its unit, since the child's position counts.
void FillGauge(engine::GameObject* root, float value) {
    if (root == nullptr) {
        return;
    }
    const auto& children = root->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* sprite = children[i]->GetComponent<engine::Sprite>();
        if (sprite == nullptr) {
            continue;
        }
        const float index = static_cast<float>(i);
        sprite->SetFillAmount(value >= index + 1.0f ? 1.0f : std::max(0.0f, value - index));
    }
}

std::string CuisineIcon(FoodType type) {
    // Indexed by the numeric value of FoodType, so the order here must follow the enum. Values
    // outside the table give an empty name.
    static constexpr std::array<const char*, 9> kIcons = {
        "ui_icn_korea", "ui_icn_usa",  "ui_icn_japan", "ui_icn_italy", "ui_icn_cafe",
        "ui_icn_china", "ui_icn_thai", "ui_icn_fr",    "ui_icn_mx"};
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < static_cast<std::int32_t>(kIcons.size())
               ? kIcons[static_cast<std::size_t>(index)]
               : "";
}

// Anything other than 2 or 3, zero included, gets the one-star picture, whereas StarSprite()
// returns an empty name outside 1 to 3.
std::string StarSprite32(std::uint32_t star) {
    return star == 3 ? "ui_star32_3" : star == 2 ? "ui_star32_2" : "ui_star32_1";
}

std::string StarSprite(std::uint32_t star) {
    return star >= 1 && star <= 3 ? "ui_star_" + std::to_string(star) : "";
}

// The upper part comes first in the arguments, although the price's main field holds the lower
// part.
MsgPrice GoldPrice(std::uint64_t upper, std::uint64_t lower) {
    MsgPrice price;
    price.type = PriceType::P_Gold;
    price.price = lower;
    price.price_upper = upper;
    return price;
}

std::string GoldPriceText(const MsgPrice& price) {
    // Only the first formatter is given the upper part, so an amount that has one must go there.
    // The comma format sees the lower part alone.
    if (price.price_upper != 0) {
        return Utils::ConvertToStringWithUpperGold(price);
    }
    return Utils::ConvertToStringWithComma(price.price, 4, false);
}

std::string StatText(std::uint32_t stat) {
    std::string text = "+";
    text += std::to_string(stat);
    text += '%';
    return text;
}

std::string SalaryRangeText(const MsgUserChef& chef) {
    return GoldPriceText(GoldPrice(chef.cost_min_upper, chef.cost_min)) + "~" +
           GoldPriceText(GoldPrice(chef.cost_max_upper, chef.cost_max));
}

// Get() reports a failed lookup by throwing. The exception stops here and TryGet() supplies the
// text instead, so one bad entry does not abort the filling of a dialog.
std::string UidText(std::uint32_t uid) {
    try {
        return StringTable::Get(uid);
    } catch (const StringTableError&) {
        return StringTable::TryGet(uid);
    }
}

std::string SkillText(const MsgChef& chef) {
    // Fractions become whole percent, rounded down: 0.125 gives 12.5 and is shown as 12.
    const auto percent = static_cast<std::int64_t>(std::floor(chef.skill_value * 100.0f));
    return Utils::FormatText(UidText(chef.skill_desc), {std::to_string(percent)});
}

// A friend's own name and photo win when the friend's data is found. Otherwise the name comes from
// the template and the photo stays null. With no template either, the name is empty.
Face FaceOf(const MsgUserChef& chef, const MsgChef* templ) {
    Face face;
    if (chef.is_facebook_friend) {
        if (const MsgFacebookFriend* fb =
                UserDataManager::instance().GetFacebookFriend(chef.facebook_uid.View())) {
            face.name = fb->name.Str();
            face.photo = Utils::GetFacebookPhoto(*fb);
            return face;
        }
    }
    if (templ != nullptr) {
        face.name = UidText(templ->name);
    }
    return face;
}

void SetChefSprite(engine::Sprite& sprite, const std::string& name) {
    // The first atlas that holds the name is used, so the order matters if both do. When neither
    // has it, the sprite keeps its current atlas and only the name changes.
    for (const char* atlas : {"UI/Atlas_Chef", "UI/Atlas_Chef2"}) {
        auto loaded = engine::AtlasCache::Get(atlas);
        if (loaded != nullptr && loaded->Has(name)) {
            sprite.SetAtlas(atlas);
            break;
        }
    }
    sprite.SetSpriteName(name);
}

std::string ShowFace(engine::GameObject& root, const MsgUserChef& chef, const MsgChef* templ,
                     const char* imagePath, const char* photoPath) {
    Face face = FaceOf(chef, templ);
    engine::GameObject* image = root.FindChild(imagePath);
    engine::GameObject* photo = root.FindChild(photoPath);
    if (image != nullptr && templ != nullptr) {
        if (auto* sprite = image->GetComponent<engine::Sprite>()) {
            SetChefSprite(*sprite, templ->icon.Str());
        }
    }
    // Photo and drawn picture exclude each other. The photo needs both an image and a node to show
    // it; if either is missing, the drawn picture stays visible.
    const bool showPhoto = face.photo != nullptr && photo != nullptr;
    if (showPhoto) {
        if (auto* texture = photo->GetComponent<engine::Texture>()) {
            texture->SetImage(face.photo);
        }
        if (auto* mask = photo->GetComponent<UIMask>()) {
            // A mask texture set by the layout is respected; only an empty one gets the shared
            // disc. The shader update follows once the image and mask are both in place.
            if (!mask->clipTexture()) {
                mask->clipTexture(PhotoMask());
            }
            mask->UpdateShader();
        }
    }
    if (image != nullptr) {
        image->SetActive(!showPhoto);
    }
    if (photo != nullptr) {
        photo->SetActive(showPhoto);
    }
    return face.name;
}

// Built at the first call and then shared by all users, which is why it is handed out as const.
// The pixels are white throughout and only their alpha varies.
std::shared_ptr<const engine::Image> PhotoMask() {
    static const std::shared_ptr<const engine::Image> mask = [] {
        constexpr int kSize = 128;
        auto image = std::make_shared<engine::Image>(kSize, kSize);
        const float centre = (kSize - 1) / 2.0f;
        const float radius = kSize / 2.0f - 1.0f;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = static_cast<float>(x) - centre;
                const float dy = static_cast<float>(y) - centre;
                // A one-pixel soft edge around the disc.
                const float edge = radius - std::sqrt(dx * dx + dy * dy);
                // With centre 63.5 and radius 63, a distance of 62.5 or less is opaque and 63.5 or
                // more is clear. At exactly 63 the alpha is 0.5, stored as 128 after rounding.
                const float alpha = std::clamp(edge + 0.5f, 0.0f, 1.0f);
                image->SetPixel(
                    x, y,
                    engine::Color{255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0f + 0.5f)});
            }
        }
        return std::shared_ptr<const engine::Image>(std::move(image));
    }();
    return mask;
}

void SetSprite(engine::GameObject& root, const char* path, const std::string& sprite,
               bool pixelPerfect) {
    if (auto* widget = root.FindChildComponent<engine::Sprite>(path)) {
        widget->SetSpriteName(sprite);
        if (pixelPerfect) {
            // Runs after the name is set, so that it works from the new sprite and not the
            // previous one.
            widget->MakePixelPerfect();
        }
    }
}

void SetActive(engine::GameObject& root, const char* path, bool active) {
    if (engine::GameObject* child = root.FindChild(path)) {
        child->SetActive(active);
    }
}

void SetButtonEnabled(engine::GameObject& root, const char* path, bool enabled) {
    auto* button = root.FindChildComponent<engine::Button>(path);
    if (button == nullptr) {
        return;
    }
    // A button under a hidden parent takes its normal colour from its widget only when it is
    // first shown; the disabled look must not become that colour, so it is taken here first.
    engine::Widget* widget = button->TargetWidget();
    // The colour is taken only while the button is interactable and its normal colour is still
    // white. A second call on a disabled button therefore cannot capture the disabled look, and a
    // colour chosen earlier is not replaced.
    if (widget != nullptr && button->Interactable() &&
        button->StateColor(engine::Button::State::Normal) == engine::colors::kWhite &&
        widget->GetColor() != engine::colors::kWhite) {
        button->SetStateColor(engine::Button::State::Normal, widget->GetColor());
        button->SetStateColor(engine::Button::State::Hover, widget->GetColor());
    }
    button->SetInteractable(enabled);
}

// The number is cast to the sound enum without a range check, so callers must pass a valid value.
// Without a sound manager the call is silent.
void PlayFx(int fx) {
    if (SoundManager::instance != nullptr) {
        SoundManager::instance->PlayFx(static_cast<SoundManager::FX>(fx), false);
    }
}

}  // namespace pallamore::ChefDisplay
