#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image.hpp"
#include "engine/ui/atlas.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// Atlases by resource path ("UI/Atlas_UI" -> UI/Atlas_UI.png + UI/Atlas_UI.atlas.json under the
// resource roots), loaded once. A missing or broken atlas gives null and one diagnostic per path.
class AtlasCache {
  public:
    static std::shared_ptr<const Atlas> Get(std::string_view path);
    static void Clear();
};

// How a sprite fills its rectangle.
enum class SpriteType {
    Simple = 0,  // the sprite stretched over the rectangle
    Sliced = 1,  // 9-slice: the atlas border keeps its size, the middle stretches
    Filled = 2,  // only the part given by the fill amount shows (bars, radial gauges)
};

// A widget showing one sprite of an atlas. A missing atlas or sprite draws nothing (with one
// diagnostic), never fails.
class Sprite : public Widget {
  public:
    static constexpr std::string_view kTypeName = "engine.Sprite";
    static void Describe(TypeBuilder<Sprite>& type);

    const std::string& AtlasPath() const { return mAtlas; }
    void SetAtlas(std::string path) { mAtlas = std::move(path); }
    std::shared_ptr<const Atlas> GetAtlas() const { return AtlasCache::Get(mAtlas); }
    // True when the current atlas holds a sprite of that name.
    bool AtlasHas(std::string_view spriteName) const;

    const std::string& SpriteName() const { return mSpriteName; }
    void SetSpriteName(std::string name) { mSpriteName = std::move(name); }

    SpriteType GetSpriteType() const { return mType; }
    void SetSpriteType(SpriteType type) { mType = type; }
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod method) { mFillMethod = method; }
    float FillAmount() const { return mFillAmount; }
    // Clamped to [0, 1].
    void SetFillAmount(float amount);
    bool FillInvert() const { return mFillInvert; }
    void SetFillInvert(bool invert) { mFillInvert = invert; }

    // Takes the sprite's pixel size.
    void MakePixelPerfect() override;
    void Draw(Canvas& canvas, const WidgetDrawContext& context) override;

  private:
    const AtlasSprite* Resolve(std::shared_ptr<const Atlas>& atlas) const;

    std::string mAtlas;
    std::string mSpriteName;
    SpriteType mType = SpriteType::Simple;
    FillMethod mFillMethod = FillMethod::Horizontal;
    float mFillAmount = 1.0f;
    bool mFillInvert = false;
};

// A widget showing a whole picture: an image resource ("BG/Src/bg_1"), a picture file, or a
// decoded image given at run time; drawn bilinear.
class Texture : public Widget {
  public:
    static constexpr std::string_view kTypeName = "engine.Texture";
    static void Describe(TypeBuilder<Texture>& type);

    const std::string& ImagePath() const { return mPath; }
    // A resource path (searched in the resource roots) or an absolute file path.
    void SetImagePath(std::string path);
    void SetImage(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> GetImage() const;

    void MakePixelPerfect() override;
    void Draw(Canvas& canvas, const WidgetDrawContext& context) override;

  private:
    std::string mPath;
    mutable std::shared_ptr<const Image> mImage;
    mutable bool mLoaded = false;
};

// Flips the sprite on the same object through the frames "<prefix>..." of its atlas, ordered by
// their trailing number, at `fps` frames per second (negative plays backwards), looping or once.
class SpriteAnimation : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.SpriteAnimation";
    static void Describe(TypeBuilder<SpriteAnimation>& type);

    const std::string& Prefix() const { return mPrefix; }
    void SetPrefix(std::string prefix);
    int Fps() const { return mFps; }
    void SetFps(int fps) { mFps = fps; }
    bool IsPlaying() const { return mPlaying; }
    void Play();
    void Pause() { mPlaying = false; }
    // Back to the first frame.
    void ResetToBeginning();
    std::size_t FrameIndex() const { return mIndex; }
    std::size_t FrameCount() const { return mFrames.size(); }

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    void CollectFrames();

    std::string mPrefix;
    int mFps = 30;
    bool mLoop = true;
    bool mIgnoreTimeScale = false;
    bool mPlaying = true;
    std::vector<std::string> mFrames;
    std::size_t mIndex = 0;
    float mClock = 0.0f;
};

}  // namespace engine
