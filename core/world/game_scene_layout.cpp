// The world's layout: regions side by side, the scroll content sized to the floors of the region
// on screen, the build button above the top floor, region swipes, the region offer and the
// clouds.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/format/color_text.hpp"
#include "core/ports/world_ports.hpp"
#include "core/world/effects.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/sound_manager.hpp"
#include "data/records/text_keys.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "engine/tween/tween.hpp"

namespace pallamore {

namespace {

// Local x of a cloud inside "Top". A reset scatters the clouds between -2.7 and 4.66; each one
// drifts left to -7.0 and starts again at 6.62. The duration is drawn per trip and not scaled to
// the distance, so a full trip of 13.62 units runs at about 0.27 to 0.54 units per second, and a
// first trip from further left is slower.
constexpr float kCloudMinX = -2.7f;
constexpr float kCloudMaxX = 4.66f;
constexpr float kCloudEndX = -7.0f;
constexpr float kCloudRestartX = 6.62f;
constexpr float kCloudMinSeconds = 25.0f;
constexpr float kCloudMaxSeconds = 50.0f;
// A swipe has to be longer than this; one of exactly 100 is still ignored.
constexpr float kSwipeMinLength = 100.0f;

// A region's backdrop colour from its colour text; components beyond 0-255 are clamped for
// drawing.
std::optional<engine::Color> RegionColor(std::string_view text) {
    // Text that gives no colour yields nullopt, and the callers then leave the backdrop as it is.
    const auto color = Utils::GetColorFromString(text);
    if (!color)
        return std::nullopt;
    // Rounds a 0-1 channel to a byte: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and is
    // clamped to 255. The clamp bounds are long because lround returns long.
    auto byte = [](float channel) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(channel * 255.0f), 0L, 255L));
    };
    return engine::Color{byte(color->r), byte(color->g), byte(color->b), 255};
}

// Null only for a null object. An object without an image gets one, so asking for the image can
// change the object.
engine::CanvasImage* ImageOf(engine::GameObject* object) {
    if (object == nullptr)
        return nullptr;
    if (auto* image = object->GetComponent<engine::CanvasImage>())
        return image;
    return &object->AddComponent<engine::CanvasImage>();
}

// Reuses a child of that name, so that laying the regions out again does not pile up duplicates.
engine::GameObject* ChildOrNew(engine::GameObject& parent, std::string_view name) {
    if (engine::GameObject* child = parent.FindChild(name))
        return child;
    return &engine::GameObject::Create(std::string(name), &parent);
}

}  // namespace

// Owning a region means that the player has a record for its uid. The build button and the region
// offer both depend on this answer.
bool GameScene::IsOwned(const MsgRegion& region) {
    return Users().GetUserRegionByUid(region.uid) != nullptr;
}

engine::GameObject* GameScene::DialogRoot() const {
    return GetWorld().FindPath("UI Root/RootDialog");
}

// Brings the scene in line with the region data: adds what is missing, puts region i one screen
// width to the right of region i - 1, and sets the pictures. It does nothing until the game data
// is loaded.
void GameScene::LoadRegions() {
    engine::GameObject* root = mRootRegion.Get();
    if (root == nullptr || !GameDataManager::instance().IsLoaded())
        return;
    const auto& regions = GameDataManager::instance().regions();
    // One child per region: the scene holds the built-in regions, more data gets more children.
    while (root->ChildCount() < regions.size()) {
        auto& child =
            engine::GameObject::Create("Region" + std::to_string(root->ChildCount() + 1), root);
        engine::GameObject::Create("BgImg", &child);
        engine::GameObject::Create("RootStore", &child);
    }
    // World positions: with a width of 7.2 the regions stand at x 0, 7.2 and 14.4.
    for (std::size_t i = 0; i < root->ChildCount(); ++i) {
        engine::GameObject* child = root->Child(i);
        engine::Vec3 position = child->Position();
        position.x = mScreenWidth * static_cast<float>(i);
        child->SetPosition(position);
    }
    // Measured after the loop above has placed the regions, in the root's local units; the ground
    // width multiplies it by the content scale. With a single region there is no gap to measure
    // and the screen width stands in.
    const float spacing = root->ChildCount() >= 2 ? root->Child(1)->LocalPosition().x -
                                                        root->Child(0)->LocalPosition().x
                                                  : mScreenWidth;
    engine::GameObject* grounds = GetWorld().FindPath("Canvas/Panel/RootGround");
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const MsgRegion& region = regions[i];
        if (grounds != nullptr) {
            // Grounds are matched to regions by index, so the list is filled up until child i
            // exists.
            while (grounds->ChildCount() <= i)
                engine::GameObject::Create("Ground" + std::to_string(grounds->ChildCount() + 1),
                                           grounds);
            engine::GameObject* ground = grounds->Child(i);
            if (engine::CanvasImage* image = ImageOf(ground)) {
                image->SetSprite("BG/Src/" + region.groundSprite.Str());
                image->SetSize({spacing * ContentScale().x, kGroundHeight});
            }
            engine::Vec3 position = ground->Position();
            position.x = mScreenWidth * static_cast<float>(i);
            ground->SetPosition(position);
        }
        // A region without a background name keeps whatever picture the scene gave it.
        if (!region.bgSprite.IsNullOrEmpty()) {
            engine::GameObject* bg = ChildOrNew(*root->Child(i), "BgImg");
            engine::CanvasImage& image = bg->AddComponent<engine::CanvasImage>();
            image.SetSprite("BG/Src/" + region.bgSprite.Str());
            // The native size comes from the sprite, so the sprite has to be set first.
            image.SetNativeSize();
            image.SetPivot({0.5f, 0.0f});
        }
    }
    // There is one backdrop for all regions, so only the colour of the region on screen is applied
    // here; ScrollToRegion changes it later.
    if (mCurrentRegion != nullptr) {
        if (auto color = RegionColor(mCurrentRegion->bgColor.View())) {
            if (engine::CanvasImage* bg = ImageOf(GetWorld().FindPath("Canvas/Panel/RootBg/Bg")))
                bg->SetColor(*color);
        }
    }
}

// Without a current region the count is 0, the same as for a region with no restaurants.
std::int32_t GameScene::GetFloorCountForCurrentRegion() {
    return mCurrentRegion != nullptr ? Users().GetStoreCountAtRegion(*mCurrentRegion) : 0;
}

// Fits the scroll content to the floor count of the current region, then places the build button
// and the cloud band. The steps build on each other: the button needs the moved content, and the
// band needs the placed button.
void GameScene::AdjstScrollContents(POSITION type) {
    engine::GameObject* content = mRectTransform.Get();
    if (content == nullptr || mCurrentRegion == nullptr)
        return;
    const std::int32_t n = GetFloorCountForCurrentRegion();
    // A region that is not in the list is laid out as the first one.
    const std::int32_t k = std::max(0, RegionIndex(mCurrentRegion));
    const float scaleY = ContentScale().y;

    float extra = 0.0f;
    float y = 0.0f;
    // Floors above the second lengthen the content. With n = 5, extra is 3 * 2.77 = 8.31 and y is
    // -8.31 at scale 1; only then are 2 units of headroom added to the height, giving 10.31 + 8.33
    // = 18.64. Below three floors the height stays 8.33.
    if (n >= 3) {
        extra = mFloorHeight * static_cast<float>(n - 2);
        y = -(extra * scaleY);
        extra += 2.0f;
    }
    switch (type) {
        // Shows the top floors: with five floors y becomes -8.31 - 4.208 = -12.518. Below three
        // floors this is the same place as BOTTOM.
        case POSITION::TOP:
            y += kBottomContentY;
            break;
        case POSITION::BOTTOM:
            y = kBottomContentY;
            break;
        // Keeps the player's scroll position when only the floor count has changed, as after a
        // removal.
        case POSITION::STAY:
            y = content->LocalPosition().y;
            break;
        default:
            y = 0.0f;
            break;
    }
    const float width = mScrollRect ? mScrollRect->ContentSize().x : kContentWidth;
    if (mScrollRect)
        mScrollRect->SetContentSize({width, extra + kContentBaseHeight});
    // The height is set in local units and the region offset in world units, so x is written in a
    // second step: region index 2 puts the content at world x -14.4.
    content->SetLocalPosition({0.0f, y, 0.0f});
    engine::Vec3 world = content->Position();
    world.x = -(mScreenWidth * static_cast<float>(k));
    content->SetPosition(world);

    // The button's height follows the floors: 9.56 with none, 2.77 + 6.5 = 9.27 with one, 14.81
    // with three. Its world x is set back to 0 after the content has moved, which keeps it in the
    // middle of the screen in whichever region is shown.
    engine::GameObject* expand = content->FindChild("RootExpand");
    if (expand != nullptr) {
        const float expandY =
            n < 1 ? kExpandEmptyY : mFloorHeight * static_cast<float>(n) + kExpandAboveTopY;
        expand->SetLocalPosition({0.0f, expandY, 0.0f});
        engine::Vec3 expandWorld = expand->Position();
        expandWorld.x = 0.0f;
        expand->SetPosition(expandWorld);
    }
    // Building is offered only in a region the player owns; OnBuyRegion shows the button again
    // after a purchase.
    if (engine::GameObject* button = mBtnExpand.Get())
        button->SetActive(IsOwned(*mCurrentRegion));
    if (engine::GameObject* top = content->FindChild("Top"); top != nullptr && expand != nullptr) {
        // From three floors up the band sits on the top floor (6.5 below the build button);
        // below that it stays at world height -1.
        const float topY = n >= 3 ? expand->Position().y - kExpandAboveTopY : kTopBandLowY;
        top->SetPosition({expand->Position().x, topY, 0.0f});
    }
}

// Turns a long enough swipe into a move to the neighbouring region, unless a tutorial, a menu or a
// running scroll blocks it.
void GameScene::OnSwipeEnd(const engine::Gesture& gesture) {
    GameUiPort* ui = FindGameUI();
    if ((ui != nullptr && (ui->IsTutorialShowing() || ui->IsMenuShowing())) ||
        gesture.swipeLength <= kSwipeMinLength || mSwipeDisabled || mCurrentRegion == nullptr)
        return;
    const auto& regions = GameDataManager::instance().regions();
    const std::int32_t index = RegionIndex(mCurrentRegion);
    // Swiping right pulls the previous region in, swiping left the next one. Other directions
    // leave -1, which the range check below turns away.
    std::int32_t target = -1;
    if (gesture.direction == engine::SwipeDirection::Right)
        target = index - 1;
    else if (gesture.direction == engine::SwipeDirection::Left)
        target = index + 1;
    // The row of regions does not wrap: with three regions, a left swipe at index 2 gives 3 and is
    // ignored.
    if (index < 0 || target < 0 || target >= static_cast<std::int32_t>(regions.size()))
        return;
    // An open dialog blocks the swipe unless it is the only one and is the region offer or the
    // scroll tutorial; that dialog is closed by the swipe.
    if (ui != nullptr && ui->IsDialogShowing()) {
        engine::GameObject* root = DialogRoot();
        if (root == nullptr || root->ChildCount() != 1)
            return;
        engine::GameObject* dialog = root->Child(0);
        const std::string& name = dialog->Name();
        if (name.find("Dialog_BuyRegion") == std::string::npos &&
            name.find("Dialog_Tutorial_Scroll") == std::string::npos)
            return;
        // Detached at once so that the dialog count is right for the rest of the frame.
        dialog->SetParent(nullptr);
        dialog->Destroy();
    }
    // Leftover scroll movement would work against the tween that moves the same content.
    if (mScrollRect)
        mScrollRect->StopMovement();
    ScrollToRegion(regions[static_cast<std::size_t>(target)], true);
}

// Moves the world to a region, at once or over 0.3 seconds; both ways finish in ScrollRegionEnd.
// The address of the region is kept in mCurrentRegion, so callers must pass a record that outlives
// the call, such as one from the game data.
void GameScene::ScrollToRegion(const MsgRegion& region, bool animate) {
    engine::GameObject* content = mRectTransform.Get();
    engine::GameObject* ground = GetWorld().FindPath("Canvas/Panel/RootGround");
    engine::GameObject* bg = GetWorld().FindPath("Canvas/Panel/RootBg/Bg");
    // Going from index 1 to 2 gives 7.2 * (1 - 2) = -7.2, so the world slides left. The current
    // region itself gives 0.
    const float dx =
        mScreenWidth * static_cast<float>(RegionIndex(mCurrentRegion) - RegionIndex(&region));
    // Read before mCurrentRegion changes, as the fade starts from the region being left.
    const auto fromColor =
        mCurrentRegion != nullptr ? RegionColor(mCurrentRegion->bgColor.View()) : std::nullopt;
    const auto toColor = RegionColor(region.bgColor.View());
    if (!animate) {
        for (engine::GameObject* object : {content, ground}) {
            if (object != nullptr)
                object->SetPosition(object->Position() + engine::Vec3{dx, 0.0f, 0.0f});
        }
        if (engine::CanvasImage* image = ImageOf(bg); image != nullptr && toColor)
            image->SetColor(*toColor);
        // Has to be set before ScrollRegionEnd, which lays out and checks the ownership of the
        // current region.
        mCurrentRegion = &region;
        ScrollRegionEnd();
        return;
    }
    // Refuses further swipes until ScrollRegionEnd; a second move in mid-tween would start from a
    // position between two regions.
    mSwipeDisabled = true;
    engine::TweenOptions options;
    options.duration = kRegionScrollTime;
    options.ease = engine::Ease::Linear;
    options.space = engine::TweenSpace::World;
    if (ground != nullptr)
        engine::Tween::MoveBy(*ground, {dx, 0.0f, 0.0f}, options);
    // Added after the ground's tween has been started, so that only the content's tween reports
    // the end and ScrollRegionEnd runs once.
    options.completionTarget = engine::Handle<engine::Component>(this);
    options.completionMethod = "ScrollRegionEnd";
    if (content != nullptr)
        engine::Tween::MoveBy(*content, {dx, 0.0f, 0.0f}, options);
    // Fades for as long as the scroll lasts. If the old region has no usable colour, the fade
    // starts from what the image shows now.
    if (engine::CanvasImage* image = ImageOf(bg); image != nullptr && toColor) {
        auto& fade = bg->AddComponent<FadeColor>();
        fade.Img = image;
        fade.FromColor = fromColor.value_or(image->GetColor());
        fade.ToColor = *toColor;
        fade.Duration = kRegionScrollTime;
        fade.StartFade();
    }
    mCurrentRegion = &region;
    // With no content there is no tween to report the end, and the swipe lock would stay on.
    if (content == nullptr)
        ScrollRegionEnd();
}

// Settles the world after a region change: releases the swipe lock, refreshes floors and clouds,
// and puts the view at floor 1. Arriving in a region that is not owned opens its offer.
void GameScene::ScrollRegionEnd() {
    mSwipeDisabled = false;
    // -1 is no real floor, so the value remembered from the region just left cannot pass for the
    // current one.
    mLowestVisibleFloor = -1;
    CheckVisibleFloors();
    ResetCloudAnimation();
    AdjstScrollContents(POSITION::BOTTOM);
    if (mCurrentRegion != nullptr && !IsOwned(*mCurrentRegion))
        OpenRegionOffer();
}

void GameScene::OpenRegionOffer() {
    engine::GameObject* root = DialogRoot();
    engine::GameObject* object = root != nullptr ? ResourceManager::instance().LoadAndInstantiate(
                                                       "UI/Dialog_BuyRegion", root)
                                                 : nullptr;
    if (object == nullptr)
        return;
    object->SetLocalPosition(engine::Vec3::Zero());
    object->SetLocalScale(engine::Vec3::One());
    RegionOfferDialog* offer = nullptr;
    // Searched by base type, so whichever component implements the offer is found; the first match
    // wins.
    for (std::size_t i = 0; i < object->ComponentCount() && offer == nullptr; ++i)
        offer = dynamic_cast<RegionOfferDialog*>(object->ComponentAt(i));
    if (offer == nullptr) {
        engine::LogWarning("GameScene: \"UI/Dialog_BuyRegion\" has no region offer component");
        // Detached before it is destroyed, since OnSwipeEnd counts the children of the dialog
        // root.
        object->SetParent(nullptr);
        object->Destroy();
        return;
    }
    mRegionOffer = object;
    // The dialog may outlive the scene; a handle then yields null where a raw pointer would
    // dangle.
    engine::Handle<GameScene> self(this);
    offer->OnBuyRegion = [self](const MsgRegion& region, bool quickBuy) {
        if (GameScene* scene = self.Get())
            scene->OnBuyRegion(region, quickBuy);
    };
    offer->SetRegion(*mCurrentRegion);
}

// Asks for confirmation before buying. The offer is hidden meanwhile and comes back if the player
// declines or the purchase fails; it is removed only after a successful purchase.
void GameScene::OnBuyRegion(const MsgRegion& region, bool quickBuy) {
    engine::Handle<engine::GameObject> offer = mRegionOffer;
    if (engine::GameObject* dialog = offer.Get())
        dialog->SetActive(false);
    const std::optional<MsgPrice>& price = quickBuy ? region.cost_quick : region.cost;
    engine::Handle<GameScene> self(this);
    const MsgRegion* regionPtr = &region;
    // Runs when the confirmation closes, possibly much later, so scene and offer are held by
    // handle and looked up again. The region is held by plain address and must still exist by
    // then.
    auto finish = [self, offer, regionPtr, quickBuy](bool ok) {
        GameScene* scene = self.Get();
        if (scene == nullptr)
            return;
        if (!ok) {
            if (engine::GameObject* dialog = offer.Get())
                dialog->SetActive(true);
            return;
        }
        if (!scene->Users().BuyRegion(*regionPtr, quickBuy)) {
            // Not paid: the offer stays for another try.
            if (engine::GameObject* dialog = offer.Get())
                dialog->SetActive(true);
            return;
        }
        if (GameUiPort* ui = FindGameUI())
            ui->UpdateDiaLabel();
        std::string name;
        std::int32_t id = 0;
        scene->Users().GetUserNameToChat(name, id);
        engine::Services().Get<WorldOnlinePort>().SendSystemMessage(
            Utils::FormatText(StringTable::GetText(text_keys::kStrSystemMsgBuyRegion),
                              {name, StringTable::GetText(regionPtr->title)}));
        if (engine::GameObject* dialog = offer.Get()) {
            dialog->SetParent(nullptr);
            dialog->Destroy();
        }
        // The layout hid this button while the region was not owned.
        if (engine::GameObject* button = scene->mBtnExpand.Get())
            button->SetActive(true);
    };
    WorldDialogRequest request;
    request.templatePath = "UI/Dialog";
    request.title = StringTable::GetText(text_keys::kStrNotice);
    request.msg = Utils::FormatText(StringTable::GetText(text_keys::kStrMsgConfirmBuyRegion),
                                    {Utils::ConvertPriceToStringWithCurrency(
                                         price.value_or(MsgPrice{}), true),
                                     StringTable::GetText(region.title)});
    request.onDismiss = std::move(finish);
    // Without a dialog builder the offer comes back as after a cancel.
    engine::Services().Get<WorldDialogPort>().ShowDialog(std::move(request));
}

void GameScene::OnBtnExpand() {
    GameUiPort* ui = FindGameUI();
    if (ui == nullptr || ui->IsMenuShowing() || mCurrentRegion == nullptr ||
        !IsOwned(*mCurrentRegion))
        return;
    // During the tutorial the button works only at the step that asks for it, and the tap moves
    // the tutorial on.
    if (ui->IsTutorialShowing()) {
        if (ui->GetTutorialStep() != TUTORIAL_STEP::TAP_BUILD_BTN)
            return;
        ui->StartTutorialStep(TUTORIAL_STEP::TAP_BUILD_CONFIRM);
    }
    if (SoundManager* sound = SoundManager::instance)
        sound->PlayFx(SoundManager::FX::Button, false);
    // Nothing here turns scrolling back on; that takes a later EnableScroll(true).
    EnableScroll(false);
    ui->ShowBuildDialog();
}

void GameScene::EnableScroll(bool enable) {
    if (engine::CanvasScrollRect* scroll = mScrollRect.Get())
        scroll->SetEnabled(enable);
}

void GameScene::ResetCloudAnimation() {
    engine::GameObject* top = mRectTransform ? mRectTransform->FindChild("Top") : nullptr;
    if (top == nullptr)
        return;
    for (const char* name : {"cloud1", "cloud2", "cloud3"}) {
        engine::GameObject* cloud = top->FindChild(name);
        if (cloud == nullptr)
            continue;
        // Without this the old tween would go on pulling the cloud, and its end would start a
        // second drift beside the new one.
        engine::Tween::StopAll(*cloud);
        engine::Vec3 position = cloud->LocalPosition();
        position.x = engine::DefaultRandom().Range(kCloudMinX, kCloudMaxX);
        cloud->SetLocalPosition(position);
        AnimateCloud(cloud);
    }
}

// Starts one drift to the left edge at the cloud's present height. CloudAnimEnd starts the next
// one, so the two keep a cloud going until its tweens are stopped.
void GameScene::AnimateCloud(engine::GameObject* cloud) {
    if (cloud == nullptr)
        return;
    const engine::Vec3 position = cloud->LocalPosition();
    engine::TweenOptions options;
    options.duration = engine::DefaultRandom().Range(kCloudMinSeconds, kCloudMaxSeconds);
    options.ease = engine::Ease::Linear;
    options.space = engine::TweenSpace::Local;
    options.completionTarget = engine::Handle<engine::Component>(this);
    // The method is given by name, so renaming CloudAnimEnd means changing this text too.
    options.completionMethod = "CloudAnimEnd";
    engine::Tween::MoveTo(*cloud, {kCloudEndX, position.y, position.z}, options);
}

void GameScene::CloudAnimEnd(engine::GameObject* cloud) {
    if (cloud == nullptr)
        return;
    engine::Vec3 position = cloud->LocalPosition();
    position.x = kCloudRestartX;
    cloud->SetLocalPosition(position);
    AnimateCloud(cloud);
}

}  // namespace pallamore
