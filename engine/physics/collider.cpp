/*
 * Tests points against box and circle colliders and lists the hits front to back. RaycastAll turns
 * a screen point into a world point and passes it to OverlapPoint, which asks each enabled
 * collider through the virtual ContainsWorldPoint. Shapes are worked out from the owner's current
 * position and scale on each query, so nothing needs updating when an object moves.
 */
#include "engine/physics/collider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/ui/camera.hpp"

namespace engine {

void Collider2D::Describe(TypeBuilder<Collider2D>& type) {
    type.Field("offset", &Collider2D::mOffset);
}

void BoxCollider2D::Describe(TypeBuilder<BoxCollider2D>& type) {
    type.Base<Collider2D>().Field("size", &BoxCollider2D::mSize);
}

bool BoxCollider2D::ContainsWorldPoint(Vec2 point) const {
    const Vec3 origin = Owner().Position();
    const Vec3 scale = Owner().WorldScale();
    const float cx = origin.x + mOffset.x * scale.x;
    const float cy = origin.y + mOffset.y * scale.y;
    // fabs keeps the half width positive for a mirrored object. Size 2 at scale -3 gives 3, so the
    // box spans cx - 3 to cx + 3, edges included.
    const float hw = std::fabs(mSize.x * scale.x) * 0.5f;
    const float hh = std::fabs(mSize.y * scale.y) * 0.5f;
    return point.x >= cx - hw && point.x <= cx + hw && point.y >= cy - hh && point.y <= cy + hh;
}

void CircleCollider2D::Describe(TypeBuilder<CircleCollider2D>& type) {
    type.Base<Collider2D>().Field("radius", &CircleCollider2D::mRadius);
}

bool CircleCollider2D::ContainsWorldPoint(Vec2 point) const {
    const Vec3 origin = Owner().Position();
    const Vec3 scale = Owner().WorldScale();
    const float cx = origin.x + mOffset.x * scale.x;
    const float cy = origin.y + mOffset.y * scale.y;
    // A circle stays a circle under uneven scale: radius 0.5 at scale (2, 4) becomes 2.
    const float r = mRadius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    const float dx = point.x - cx;
    const float dy = point.y - cy;
    return dx * dx + dy * dy <= r * r;
}

std::vector<RaycastHit> Physics2D::OverlapPoint(World& world, Vec2 worldPoint, float cameraZ) {
    std::vector<RaycastHit> hits;
    const auto colliders = world.FindObjectsOfType<Collider2D>();  // hierarchy order
    for (Collider2D* collider : colliders) {
        if (!collider->Enabled() || !collider->ContainsWorldPoint(worldPoint)) {
            continue;
        }
        const float z = collider->Owner().Position().z;
        hits.push_back(
            {collider, &collider->Owner(), Vec3{worldPoint.x, worldPoint.y, z}, cameraZ - z});
    }
    // Reverse hierarchy order first, then a stable sort by distance keeps it among equals.
    std::reverse(hits.begin(), hits.end());
    // With the camera at 10, A and B at z 0 and C at z 2 have distances 10, 10 and 8. The reversed
    // list C, B, A keeps B before A because the sort is stable.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

std::vector<RaycastHit> Physics2D::RaycastAll(World& world, Vec2 screenPoint) {
    const Camera* camera = Camera::FindWorld(world);
    const CameraView view = Camera::WorldView(world);
    const Vec3 point = view.ScreenToWorld(screenPoint);
    // Without a camera the height is 10, the same as OverlapPoint's default.
    const float cameraZ = camera != nullptr ? camera->Owner().Position().z : 10.0f;
    return OverlapPoint(world, {point.x, point.y}, cameraZ);
}

}  // namespace engine
