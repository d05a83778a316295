/*
 * Binds the store's components to the type registry, passes a chef's animation requests to its
 * animator, and puts pictures cut from texture atlases on canvas images. A sprite name reaches the
 * screen through Show, which skips repeats and asks AtlasPicture for a shared crop, cut once for
 * each combination of atlas, sprite and center flag. AtlasFrames uses the same path: on each
 * update it derives a frame name from elapsed time while its animator plays the chosen state, and
 * otherwise falls back to the plain sprite.
 */
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/world/store.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/world_canvas/canvas_ui.hpp"

namespace pallamore {

// ---- Store
// ---------------------------------------------------------------------------------------

void Store::Describe(engine::TypeBuilder<Store>& type) {
    type.Method("OnBtnLocate", &Store::OnBtnLocate, engine::MethodAccess::NonPublic)
        .Method("OnBtnTextBox", &Store::OnBtnTextBox, engine::MethodAccess::NonPublic)
        .Method("StartCook", &Store::StartCook)
        .Method("PauseCook", &Store::PauseCook)
        .Method("CheckAutoCollect", &Store::CheckAutoCollect)
        .Field("mGuestCapacity", &Store::mGuestCapacity);
}

// ---- Chef
// ----------------------------------------------------------------------------------------

void Chef::Describe(engine::TypeBuilder<Chef>& type) {
    (void)type;
}

void Chef::OnCreate() {
    // The animator may sit on the chef's own object or on a child; without either, PlayAnim and
    // SetAnimSpeed do nothing.
    engine::Animator* animator = GetComponent<engine::Animator>();
    if (animator == nullptr) {
        animator = GetComponentInChildren<engine::Animator>(true);
    }
    mAnimator = animator;
}

void Chef::PlayAnim(std::string_view anim) {
    if (engine::Animator* animator = mAnimator.Get()) {
        // A request for the animation already playing is dropped, so callers can repeat it without
        // triggering Play again.
        if (!animator->IsPlaying(anim)) {
            animator->Play(anim);
        }
    }
}

void Chef::SetAnimSpeed(float speed) {
    if (engine::Animator* animator = mAnimator.Get()) {
        animator->SetSpeed(speed);
    }
}

// ---- AtlasImage
// ----------------------------------------------------------------------------------

namespace {

// Pictures cut out of atlases, kept for the run: every restaurant shows the same few sprites.
std::shared_ptr<const engine::Image> AtlasPicture(const std::string& atlasPath,
                                                  const std::string& sprite, bool center) {
    static std::map<std::tuple<std::string, std::string, bool>,
                    std::shared_ptr<const engine::Image>>
        cache;
    const auto key = std::make_tuple(atlasPath, sprite, center);
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<const engine::Image> picture;
    if (const auto atlas = engine::AtlasCache::Get(atlasPath)) {
        if (const engine::AtlasSprite* entry = atlas->Find(sprite)) {
            engine::RectI area = entry->rect;
            // Only the middle inside the borders is kept, provided both its width and height are
            // above zero: a sprite 30 wide with side borders of 10 and 10 gives 10 from x + 10,
            // while 15 and 15 leave the full rectangle.
            if (center && entry->HasBorder() &&
                entry->borderLeft + entry->borderRight < area.width &&
                entry->borderTop + entry->borderBottom < area.height) {
                area = {area.x + entry->borderLeft, area.y + entry->borderTop,
                        area.width - entry->borderLeft - entry->borderRight,
                        area.height - entry->borderTop - entry->borderBottom};
            }
            picture = std::make_shared<const engine::Image>(atlas->Texture().Crop(area));
        }
    }
    // A failed lookup is stored as null too, so a missing sprite is not searched for again during
    // the run.
    cache.emplace(key, picture);
    return picture;
}

}  // namespace

void AtlasImage::Describe(engine::TypeBuilder<AtlasImage>& type) {
    type.Field("atlas", &AtlasImage::mAtlas)
        .Field("sprite", &AtlasImage::mSprite)
        .Field("center", &AtlasImage::mCenter);
}

void AtlasImage::OnCreate() {
    Show(mSprite);
}

void AtlasImage::SetSprite(std::string sprite) {
    mSprite = std::move(sprite);
    Show(mSprite);
}

void AtlasImage::Show(const std::string& sprite) {
    // AtlasFrames calls this on every update, so an unchanged name must cost no lookup or image
    // change.
    if (sprite == mShown) {
        return;
    }
    mShown = sprite;
    if (auto* image = GetComponent<engine::CanvasImage>()) {
        image->SetImage(sprite.empty() ? nullptr : AtlasPicture(mAtlas, sprite, mCenter));
    }
}

void AtlasFrames::Describe(engine::TypeBuilder<AtlasFrames>& type) {
    type.Base<AtlasImage>()
        .Field("framePrefix", &AtlasFrames::mFramePrefix)
        .Field("frameCount", &AtlasFrames::mFrameCount)
        .Field("framesPerSecond", &AtlasFrames::mFramesPerSecond)
        .Field("animState", &AtlasFrames::mAnimState);
}

void AtlasFrames::OnCreate() {
    mAnimator = Owner().GetComponentInParent<engine::Animator>();
    AtlasImage::OnCreate();
}

void AtlasFrames::OnUpdate() {
    const engine::Animator* animator = mAnimator.Get();
    // A frame count of zero or less has to stop here because it is the divisor below. Resetting
    // the time makes the next run begin at its first frame.
    if (mFramePrefix.empty() || mFrameCount <= 0 || animator == nullptr ||
        !animator->IsPlaying(mAnimState)) {
        mFrameTime = 0.0f;
        Show(Sprite());
        return;
    }
    mFrameTime += engine::Time::DeltaTime() * animator->Speed();
    // At 12 frames per second with 4 frames, 0.5 s gives 6 % 4 = 2, shown as the prefix plus 3,
    // since frame names count from 1.
    const auto frame = static_cast<std::int64_t>(mFrameTime * mFramesPerSecond) % mFrameCount;
    Show(mFramePrefix + std::to_string(frame + 1));
}

void RegisterStoreComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Store>();
    registry.Register<Chef>();
    registry.Register<AtlasImage>();
    registry.Register<AtlasFrames>();
}

}  // namespace pallamore
