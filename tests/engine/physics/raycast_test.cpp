/*
 * Casts rays from screen points through an orthographic camera into a small scene and checks which
 * colliders are hit and in what order. The fixture builds three overlapping boxes with a circle
 * beside them, some tests switch colliders off or scale one, and Names turns the hits into object
 * names so that whole results compare as lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/camera.hpp"

namespace engine {
namespace {

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const auto& hit : hits) {
        names.push_back(hit.object->Name());
    }
    return names;
}

// A world camera of orthographic size 6.4 (100 pixels per unit) at (1, 0, 10).
class RaycastTest : public testing::Test {
  protected:
    void SetUp() override {
        auto& camera = GameObject::Create("Main Camera");
        camera.SetLocalPosition({1, 0, 10});
        camera.AddComponent<Camera>().SetOrthographicSize(6.4f);
        auto& world_root = GameObject::Create("World");
        // A spans x 0 to 2, B 0.5 to 2.5 and Near 0.75 to 1.25, so a ray at x = 1 meets all three.
        a = &Box("A", world_root, {1, 0, 0}, {2, 2});
        b = &Box("B", world_root, {1.5f, 0, 0}, {2, 2});
        near = &Box("Near", world_root, {1, 0, 2}, {0.5f, 0.5f});
        auto& circle = GameObject::Create("Round", &world_root);
        circle.SetLocalPosition({3, 0, 0});
        circle.AddComponent<CircleCollider2D>().SetRadius(0.5f);
    }
    GameObject& Box(const char* name, GameObject& parent, Vec3 at, Vec2 size) {
        auto& object = GameObject::Create(name, &parent);
        object.SetLocalPosition(at);
        object.AddComponent<BoxCollider2D>().SetSize(size);
        return object;
    }
    World world;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* near = nullptr;
};

TEST_F(RaycastTest, EveryHitNearestFirstThenTopmost) {
    // The screen centre is the camera's x = 1, y = 0.
    const auto hits = Physics2D::RaycastAll(world, {360, 640});
    // Near at z = 2 is 10 - 2 = 8 from the camera. A and B tie at 10, and B, created later under
    // the same parent, comes first.
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Near", "B", "A"}));
    EXPECT_FLOAT_EQ(hits[0].distance, 8.0f);
    EXPECT_FLOAT_EQ(hits[1].distance, 10.0f);
}

struct PointCase {
    const char* name;
    Vec2 screen;
    std::vector<std::string> expected;
};

class RaycastPoints : public RaycastTest, public testing::WithParamInterface<PointCase> {};

TEST_P(RaycastPoints, HitsAtThePoint) {
    EXPECT_EQ(Names(Physics2D::RaycastAll(world, GetParam().screen)), GetParam().expected);
}

// A pixel maps to x = 1 + (px - 360) / 100 and y = (640 - py) / 100, so {560, 660} is (3, -0.2),
// within 0.5 of the circle's centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastPoints,
    testing::Values(
        // x = 0.2 (80 px left of centre): only A reaches there (B starts at 0.5).
        PointCase{"left edge", {280, 640}, {"A"}},
        PointCase{"right of A", {470, 640}, {"B"}},   // x = 2.1
        PointCase{"circle", {560, 660}, {"Round"}},   // (3, -0.2)
        PointCase{"outside circle", {560, 700}, {}},  // (3, -0.6)
        PointCase{"nothing", {50, 50}, {}}),
    [](const auto& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            // GoogleTest wants letters, digits and underscores in these names: "right of A"
            // becomes right_of_A. The cast keeps isalnum from being given a negative value.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(RaycastTest, InactiveAndDisabledCollidersAreNotHit) {
    near->SetActive(false);
    b->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(Names(Physics2D::RaycastAll(world, {360, 640})), (std::vector<std::string>{"A"}));
}

TEST_F(RaycastTest, ScaleGrowsTheCollider) {
    a->SetLocalScale({3, 1, 1});  // A now spans x -2 .. 4
    // Pixel 60 is x = 1 - 3 = -2, right on the border of the scaled box.
    EXPECT_EQ(Names(Physics2D::RaycastAll(world, {60, 640})), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace engine
