/*
 * Draws atlas sprites and whole pictures as widgets, and flips a sprite through named frames over
 * time. Sprite looks up its atlas by path on each use through one shared table, so a new path or
 * name shows at the next draw without a reload step, while Texture keeps its own image and loads
 * it on first request. SpriteAnimation draws nothing itself: it writes frame names into the Sprite
 * on the same object, which resolves them when it draws. Its frame list is gathered at start and
 * when the prefix changes, so switching the sprite's atlas later does not refresh it.
 */
#include "engine/ui/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/scene/world.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

// A local static is built on first use, so callers do not depend on the order of static
// initialisation. The transparent std::less<> lets find take a string_view without building a
// string. A null value is a valid entry and means that loading has failed.
std::map<std::string, std::shared_ptr<const Atlas>, std::less<>>& AtlasTable() {
    static std::map<std::string, std::shared_ptr<const Atlas>, std::less<>> table;
    return table;
}

constexpr std::string_view kIndexExtension = ".atlas.json";

}  // namespace

// Failures are cached like successes: null goes into the table, so a sprite drawn every frame does
// not search the disk again until Clear. An empty path means no atlas is set and returns null
// without an entry or a report.
std::shared_ptr<const Atlas> AtlasCache::Get(std::string_view path) {
    if (path.empty()) {
        return nullptr;
    }
    auto& table = AtlasTable();
    if (auto it = table.find(path); it != table.end()) {
        return it->second;
    }
    std::shared_ptr<const Atlas> atlas;
    const auto index = Resources::Default().Resolve(path, {std::string(kIndexExtension)});
    if (!index) {
        UiSystem::ReportOnce("atlas:" + std::string(path),
                             "atlas \"" + std::string(path) + "\" not found");
    } else {
        std::string base = index->string();
        // Turns "UI/Atlas_UI.atlas.json" into "UI/Atlas_UI", the common base of the picture and
        // index names. The cut goes by length alone, so it relies on the resolved path ending in
        // the extension.
        base.resize(base.size() - kIndexExtension.size());
        std::string error;
        atlas = Atlas::LoadFiles(base, &error);
        if (atlas == nullptr) {
            UiSystem::ReportOnce("atlas:" + std::string(path),
                                 "atlas \"" + std::string(path) + "\" unusable: " + error);
        }
    }
    table.emplace(std::string(path), atlas);
    return atlas;
}

// Drops the table's references only; an atlas still held by a caller lives on until that pointer
// goes. Failed paths are forgotten too and will be tried again, but ReportOnce keeps its keys, so
// a second failure is not logged.
void AtlasCache::Clear() {
    AtlasTable().clear();
}

void Sprite::Describe(TypeBuilder<Sprite>& type) {
    type.Base<Widget>()
        .Field("atlas", &Sprite::mAtlas)
        .Field("sprite", &Sprite::mSpriteName)
        .Field("type", &Sprite::mType)
        .Field("fillMethod", &Sprite::mFillMethod)
        .Field("fillAmount", &Sprite::mFillAmount)
        .Field("fillInvert", &Sprite::mFillInvert);
}

// Unlike Resolve, this does not report an unknown name, so callers can probe for sprites without
// filling the log.
bool Sprite::AtlasHas(std::string_view spriteName) const {
    const auto atlas = GetAtlas();
    return atlas != nullptr && atlas->Has(spriteName);
}

void Sprite::SetFillAmount(float amount) {
    mFillAmount = std::clamp(amount, 0.0f, 1.0f);
}

// The result is borrowed from the atlas, so the caller must keep the `atlas` it gets back for as
// long as it uses the sprite; the cache may be cleared meanwhile. An empty sprite name counts as
// nothing to show and is not reported.
const AtlasSprite* Sprite::Resolve(std::shared_ptr<const Atlas>& atlas) const {
    atlas = GetAtlas();
    if (atlas == nullptr || mSpriteName.empty()) {
        return nullptr;
    }
    const AtlasSprite* sprite = atlas->Find(mSpriteName);
    if (sprite == nullptr) {
        UiSystem::ReportOnce("sprite:" + mAtlas + "/" + mSpriteName,
                             "atlas \"" + mAtlas + "\" has no sprite \"" + mSpriteName + "\"");
    }
    return sprite;
}

// Leaves the widget's size as it was when the sprite cannot be resolved.
void Sprite::MakePixelPerfect() {
    std::shared_ptr<const Atlas> atlas;
    if (const AtlasSprite* sprite = Resolve(atlas)) {
        mWidth = static_cast<float>(sprite->rect.width);
        mHeight = static_cast<float>(sprite->rect.height);
    }
}

void Sprite::Draw(Canvas& canvas, const WidgetDrawContext& context) {
    std::shared_ptr<const Atlas> atlas;
    const AtlasSprite* sprite = Resolve(atlas);
    if (sprite == nullptr) {
        return;
    }
    const Image& image = atlas->Texture();
    ImageDrawOptions options;
    // The tint carries the colour alone. Opacity goes through options.alpha, as the panel's alpha
    // from the context times the widget's own.
    options.tint = mColor.WithAlpha(255);
    options.alpha = context.alpha * Alpha();
    const RectF dest = context.screenRect;
    if (mAlphaMask != nullptr) {
        options.mask = mAlphaMask.get();
        options.maskArea = dest;  // one mask over all pieces
    }
    const RectF source = RectF::FromI(sprite->rect);
    if (mType == SpriteType::Filled) {
        options.source = source;
        options.fill = mFillMethod;
        options.fillAmount = mFillAmount;
        options.fillInvert = mFillInvert;
        if (mFillAmount <= 0.0f) {
            return;
        }
        canvas.DrawImage(image, dest, options);
        return;
    }
    // A sliced sprite whose atlas entry has no border takes the plain path too, since there would
    // be only a middle piece to stretch.
    if (mType != SpriteType::Sliced || !sprite->HasBorder()) {
        options.source = source;
        canvas.DrawImage(image, dest, options);
        return;
    }
    // 9-slice: corner sizes in screen pixels, shrunk when the rectangle is too small.
    const float scale = context.pixelsPerUnit * std::fabs(context.worldScale.x);
    float l = static_cast<float>(sprite->borderLeft) * scale;
    float r = static_cast<float>(sprite->borderRight) * scale;
    float t = static_cast<float>(sprite->borderTop) * scale;
    float b = static_cast<float>(sprite->borderBottom) * scale;
    // Shrinks both sides by the same factor so that they just meet. With l = 30, r = 10 and a
    // width of 20, k is 0.5 and the sides become 15 and 5, leaving no middle. The second test
    // keeps the divisor above zero.
    if (l + r > dest.width && l + r > 0.0f) {
        const float k = dest.width / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > dest.height && t + b > 0.0f) {
        const float k = dest.height / (t + b);
        t *= k;
        b *= k;
    }
    // Four cut lines per axis bound three pieces, in atlas pixels here and in screen pixels for dx
    // and dy. A source at x = 100, 30 wide, with borders 10 and 5 is cut at 100, 110, 125 and 130.
    // Piece `col` spans lines col to col + 1, so the two sets must keep the same order.
    const float sx[4] = {source.x, source.x + static_cast<float>(sprite->borderLeft),
                         source.Right() - static_cast<float>(sprite->borderRight), source.Right()};
    const float sy[4] = {source.y, source.y + static_cast<float>(sprite->borderTop),
                         source.Bottom() - static_cast<float>(sprite->borderBottom),
                         source.Bottom()};
    const float dx[4] = {dest.x, dest.x + l, dest.Right() - r, dest.Right()};
    const float dy[4] = {dest.y, dest.y + t, dest.Bottom() - b, dest.Bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const RectF src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            const RectF dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A side without a border, or a middle squeezed out by the shrinking above, gives a
            // piece with no area.
            if (src.IsEmpty() || dst.IsEmpty()) {
                continue;
            }
            options.source = src;
            canvas.DrawImage(image, dst, options);
        }
    }
}

void Texture::Describe(TypeBuilder<Texture>& type) {
    type.Base<Widget>().Field("image", &Texture::mPath);
}

// Loads nothing yet: clearing the flag makes the next GetImage read the new path. Any image given
// through SetImage is dropped.
void Texture::SetImagePath(std::string path) {
    mPath = std::move(path);
    mImage.reset();
    mLoaded = false;
}

// Setting the flag keeps GetImage from replacing this image with the one at mPath. A null image
// therefore shows nothing, even with a path set, until SetImagePath is called.
void Texture::SetImage(std::shared_ptr<const Image> image) {
    mImage = std::move(image);
    mLoaded = true;
}

// Loads on first request, which is why the image and its flag are mutable. The flag is set before
// the attempt, so a missing picture is tried once and not at every draw. Absolute paths are read
// straight from disk; others go through the resource roots.
std::shared_ptr<const Image> Texture::GetImage() const {
    if (!mLoaded) {
        mLoaded = true;
        if (!mPath.empty()) {
            if (std::filesystem::path(mPath).is_absolute()) {
                std::string error;
                if (auto image = Image::LoadFile(mPath, &error)) {
                    mImage = std::make_shared<const Image>(std::move(*image));
                } else {
                    UiSystem::ReportOnce("image:" + mPath, "picture not readable: " + error);
                }
            } else {
                mImage = Resources::Default().LoadImage(mPath);
                if (mImage == nullptr) {
                    UiSystem::ReportOnce("image:" + mPath, "image \"" + mPath + "\" not found");
                }
            }
        }
    }
    return mImage;
}

void Texture::MakePixelPerfect() {
    if (const auto image = GetImage()) {
        mWidth = static_cast<float>(image->Width());
        mHeight = static_cast<float>(image->Height());
    }
}

void Texture::Draw(Canvas& canvas, const WidgetDrawContext& context) {
    const auto image = GetImage();
    if (image == nullptr || image->IsEmpty()) {
        return;
    }
    ImageDrawOptions options;
    options.tint = mColor.WithAlpha(255);
    options.alpha = context.alpha * Alpha();
    options.bilinear = true;
    options.mask = mAlphaMask.get();
    canvas.DrawImage(*image, context.screenRect, options);
}

void SpriteAnimation::Describe(TypeBuilder<SpriteAnimation>& type) {
    type.Field("prefix", &SpriteAnimation::mPrefix)
        .Field("fps", &SpriteAnimation::mFps)
        .Field("loop", &SpriteAnimation::mLoop)
        .Field("ignoreTimeScale", &SpriteAnimation::mIgnoreTimeScale)
        .Field("playing", &SpriteAnimation::mPlaying)
        .Method("Play", &SpriteAnimation::Play)
        .Method("Pause", &SpriteAnimation::Pause)
        .Method("ResetToBeginning", &SpriteAnimation::ResetToBeginning);
}

// Restarts the frame position but does not touch the sprite; the new frames show at the next
// playing update or on ResetToBeginning.
void SpriteAnimation::SetPrefix(std::string prefix) {
    mPrefix = std::move(prefix);
    CollectFrames();
}

// The list is cleared first, so without a sprite or atlas it stays empty, which the other methods
// take as nothing to play.
void SpriteAnimation::CollectFrames() {
    mFrames.clear();
    mIndex = 0;
    mClock = 0.0f;
    if (const Sprite* sprite = GetComponent<Sprite>()) {
        if (const auto atlas = sprite->GetAtlas()) {
            mFrames = atlas->NamesWithPrefix(mPrefix);
        }
    }
}

// Continues from the current frame. After a run without looping has finished, the index still
// stands at the end, so call ResetToBeginning as well to see it again; otherwise the next step
// stops it at once.
void SpriteAnimation::Play() {
    mPlaying = true;
}

// The beginning depends on the direction: with a negative rate it is the last frame. The sprite is
// updated at once, even while paused, and the playing state is left alone.
void SpriteAnimation::ResetToBeginning() {
    mClock = 0.0f;
    mIndex = mFps < 0 && !mFrames.empty() ? mFrames.size() - 1 : 0;
    if (Sprite* sprite = GetComponent<Sprite>(); sprite != nullptr && !mFrames.empty()) {
        sprite->SetSpriteName(mFrames[mIndex]);
    }
}

// The frames must be collected first, since the reset picks its start index from their number.
void SpriteAnimation::OnStart() {
    CollectFrames();
    ResetToBeginning();
}

void SpriteAnimation::OnUpdate() {
    // A rate of zero must stop here because the period below divides by it.
    if (!mPlaying || mFps == 0 || mFrames.size() < 2) {
        return;
    }
    const float dt = mIgnoreTimeScale ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    mClock += dt;
    const float period = 1.0f / static_cast<float>(std::abs(mFps));
    // Catches up when one update spans several frames. At 10 fps and a step of 0.25 s it advances
    // twice and carries about 0.05 s over, so speed does not depend on the update rate. With four
    // frames, index 3 would go to 0 and then to 1.
    while (mClock >= period) {
        mClock -= period;
        const bool forward = mFps > 0;
        const bool atEnd = forward ? mIndex + 1 >= mFrames.size() : mIndex == 0;
        if (atEnd) {
            // The index stays on the final frame, so the sprite keeps showing it after playback
            // stops.
            if (!mLoop) {
                mPlaying = false;
                break;
            }
            mIndex = forward ? 0 : mFrames.size() - 1;
        } else {
            mIndex = forward ? mIndex + 1 : mIndex - 1;
        }
    }
    if (Sprite* sprite = GetComponent<Sprite>()) {
        sprite->SetSpriteName(mFrames[mIndex]);
    }
}

}  // namespace engine
