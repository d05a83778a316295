#pragma once

#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {

class World;

// A 2D collider on a scene object, in the object's local space (scaled with the object).
class Collider2D : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.Collider2D";
    static void Describe(TypeBuilder<Collider2D>& type);

    Vec2 Offset() const { return mOffset; }
    void SetOffset(Vec2 offset) { mOffset = offset; }
    // True when the world point (x, y) lies inside.
    virtual bool ContainsWorldPoint(Vec2 point) const {
        (void)point;
        return false;
    }

  protected:
    Vec2 mOffset;
};

// An axis-aligned box of `size` around the offset.
class BoxCollider2D : public Collider2D {
  public:
    static constexpr std::string_view kTypeName = "engine.BoxCollider2D";
    static void Describe(TypeBuilder<BoxCollider2D>& type);

    Vec2 Size() const { return mSize; }
    void SetSize(Vec2 size) { mSize = size; }
    bool ContainsWorldPoint(Vec2 point) const override;

  private:
    Vec2 mSize{1.0f, 1.0f};
};

// A circle of `radius` around the offset (the larger scale axis scales the radius).
class CircleCollider2D : public Collider2D {
  public:
    static constexpr std::string_view kTypeName = "engine.CircleCollider2D";
    static void Describe(TypeBuilder<CircleCollider2D>& type);

    float Radius() const { return mRadius; }
    void SetRadius(float radius) { mRadius = radius; }
    bool ContainsWorldPoint(Vec2 point) const override;

  private:
    float mRadius = 0.5f;
};

struct RaycastHit {
    Collider2D* collider = nullptr;
    GameObject* object = nullptr;
    Vec3 point;             // where the ray meets the object's plane (z of the object)
    float distance = 0.0f;  // along the ray from the camera plane
};

// The ray query of the world camera: the ray through a screen point runs straight into the
// scene (the camera is orthographic), so it hits every enabled collider on an active object
// that contains the point's world (x, y).
//
// Order of the hits: nearest first, by the distance from the camera (camera z minus the object's
// world z; the camera looks from +z towards -z). Equal distances: the object later in hierarchy
// order first (the one drawn on top), so that an all-2D scene comes back top-down.
class Physics2D {
  public:
    static std::vector<RaycastHit> RaycastAll(World& world, Vec2 screenPoint);
    // The same for a world point (x, y) with the camera at `cameraZ`.
    static std::vector<RaycastHit> OverlapPoint(World& world, Vec2 worldPoint,
                                                float cameraZ = 10.0f);
};

// Registers the collider types for layout files. Idempotent.
inline void RegisterPhysicsComponents() {
    TypeRegistry::Instance().Register<Collider2D>();
    TypeRegistry::Instance().Register<BoxCollider2D>();
    TypeRegistry::Instance().Register<CircleCollider2D>();
}

}  // namespace engine
