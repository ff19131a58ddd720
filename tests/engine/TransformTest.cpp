// Parent/child placement, rotation about z in degrees, reparenting and sibling order.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {

// Compares each axis within 1e-4, because sines, cosines and divisions do not give exact floats.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class TransformTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
};

// A parent's placement, a point in the parent's space and the same point in the world.
struct PointCase {
  const char* name;
  Vector3 parentPos;
  float parentRot;
  Vector3 parentScale;
  Vector3 childLocal;
  Vector3 childWorld;
};

class TransformPoint : public TransformTest, public ::testing::WithParamInterface<PointCase> {};

// Checks one pair of points in both directions, through a real child and through the parent's
// point functions.
TEST_P(TransformPoint, LocalAndWorldAgree) {
  const PointCase& c = GetParam();
  GameObject& parent = scene.CreateObject("parent");
  parent.transform().SetLocalPosition(c.parentPos);
  parent.transform().SetLocalRotation(c.parentRot);
  parent.transform().SetLocalScale(c.parentScale);
  GameObject& child = scene.CreateObject("child", &parent);
  child.transform().SetLocalPosition(c.childLocal);
  ExpectNear(child.transform().position(), c.childWorld, "position from local");
  ExpectNear(parent.transform().TransformPoint(c.childLocal), c.childWorld, "TransformPoint");
  ExpectNear(parent.transform().InverseTransformPoint(c.childWorld), c.childLocal, "InverseTransformPoint");
  // The local position is cleared first, so the last check cannot pass on the value set earlier.
  child.transform().SetLocalPosition({});
  child.transform().SetPosition(c.childWorld);
  ExpectNear(child.transform().localPosition(), c.childLocal, "local from SetPosition");
}

// The order is scale, turn, then move. In AllTogether, (1,0) doubles to (2,0), turns by 90° to
// (0,2) and moves by (1,2) to (1,4). Depth is scaled and moved but not turned: 1 × 2 + 1 = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformPoint,
    ::testing::Values(PointCase{"Identity", {}, 0, {1, 1, 1}, {1, 2, 0}, {1, 2, 0}},
                      PointCase{"Offset", {3, -1, 0}, 0, {1, 1, 1}, {1, 2, 0}, {4, 1, 0}},
                      // Counter-clockwise: +x turns into +y.
                      PointCase{"Rotated90", {0, 0, 0}, 90, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
                      PointCase{"RotatedMinus90", {0, 0, 0}, -90, {1, 1, 1}, {1, 0, 0}, {0, -1, 0}},
                      PointCase{"Rotated180", {1, 1, 0}, 180, {1, 1, 1}, {1, 2, 0}, {0, -1, 0}},
                      PointCase{"Scaled", {0, 0, 0}, 0, {2, 3, 1}, {1, 1, 0}, {2, 3, 0}},
                      PointCase{"AllTogether", {1, 2, 0}, 90, {2, 2, 1}, {1, 0, 0}, {1, 4, 0}},
                      PointCase{"DepthFollowsScale", {0, 0, 1}, 30, {1, 1, 2}, {0, 0, 1}, {0, 0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rotations add up along the chain, 30 + 45 - 10 = 65, and lossyScale multiplies axis by axis
// without regard to rotation: (2 × 3, 1 × 4) = (6, 4).
TEST_F(TransformTest, RotationAndScaleComposeDownTheChain) {
  GameObject& a = scene.CreateObject("a");
  GameObject& b = scene.CreateObject("b", &a);
  GameObject& c = scene.CreateObject("c", &b);
  a.transform().SetLocalRotation(30);
  b.transform().SetLocalRotation(45);
  c.transform().SetLocalRotation(-10);
  a.transform().SetLocalScale({2, 1, 1});
  b.transform().SetLocalScale({3, 4, 1});
  EXPECT_FLOAT_EQ(c.transform().rotation(), 65);
  ExpectNear(c.transform().lossyScale(), {6, 4, 1});
  // Setting a world rotation solves for the local one: 0 minus the parents' 75 gives -75.
  c.transform().SetRotation(0);
  EXPECT_FLOAT_EQ(c.transform().localRotation(), -75);
  b.transform().SetLocalPosition({1, 0, 0});
  c.transform().SetLocalPosition({1, 0, 0});
  // c's local (1,0) in b: scaled by (3,4) and turned 45° -> (2.1213, 2.1213); plus b at (1,0);
  // then in a: scaled by (2,1) -> (6.2426, 2.1213), turned 30°.
  float x = 6.2426f, y = 2.1213f, r = 30 * 3.14159265f / 180;
  // The expected value turns the point by 30° with the usual rotation formula. The rotation of c
  // plays no part, since an object's own rotation does not move its origin.
  ExpectNear(c.transform().position(), {x * std::cos(r) - y * std::sin(r), x * std::sin(r) + y * std::cos(r), 0});
}

struct ReparentCase {
  const char* name;
  Vector3 newParentPos;
  float newParentRot;
  Vector3 newParentScale;
};

class TransformReparent : public TransformTest, public ::testing::WithParamInterface<ReparentCase> {};

// Changing the parent keeps the world placement by default, so the local values are recomputed. In
// "Moved" the child stands at about (-1.40, 6.28) in the world, which becomes (-5.40, 9.28) under
// a parent at (4, -3). In "Scaled" the local scale (2, 2) becomes (4, 0.5).
TEST_P(TransformReparent, WorldPlacementStaysWhenAsked) {
  const ReparentCase& c = GetParam();
  GameObject& oldParent = scene.CreateObject("old");
  oldParent.transform().SetLocalPosition({-2, 5, 0});
  oldParent.transform().SetLocalRotation(20);
  GameObject& child = scene.CreateObject("child", &oldParent);
  child.transform().SetLocalPosition({1, 1, 0});
  child.transform().SetLocalRotation(15);
  child.transform().SetLocalScale({2, 2, 1});
  GameObject& newParent = scene.CreateObject("new");
  newParent.transform().SetLocalPosition(c.newParentPos);
  newParent.transform().SetLocalRotation(c.newParentRot);
  newParent.transform().SetLocalScale(c.newParentScale);

  // Taken before the move, as the world values are derived from whichever parent is current.
  Vector3 world = child.transform().position();
  float worldRot = child.transform().rotation();
  Vector3 worldScale = child.transform().lossyScale();
  child.transform().SetParent(&newParent.transform());
  EXPECT_EQ(child.parent(), &newParent);
  ExpectNear(child.transform().position(), world, "world position kept");
  EXPECT_NEAR(child.transform().rotation(), worldRot, 1e-4f);
  ExpectNear(child.transform().lossyScale(), worldScale, "world scale kept");

  Vector3 local = child.transform().localPosition();
  // Passing false keeps the local numbers instead, so the object jumps in the world to where those
  // numbers put it.
  child.transform().SetParent(nullptr, false);
  ExpectNear(child.transform().localPosition(), local, "local kept without worldPositionStays");
  ExpectNear(child.transform().position(), local, "a root's world is its local");
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformReparent,
                         ::testing::Values(ReparentCase{"Plain", {0, 0, 0}, 0, {1, 1, 1}},
                                           ReparentCase{"Moved", {4, -3, 0}, 0, {1, 1, 1}},
                                           ReparentCase{"Turned", {1, 1, 0}, -120, {1, 1, 1}},
                                           ReparentCase{"Scaled", {1, 1, 0}, 45, {0.5f, 4, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Traces one list of siblings through each operation, starting from a, b, c. An index outside the
// range gives null from GetChild but is clamped by SetSiblingIndex.
TEST_F(TransformTest, SiblingOrderAndChildAccess) {
  GameObject& p = scene.CreateObject("p");
  GameObject& a = scene.CreateObject("a", &p);
  GameObject& b = scene.CreateObject("b", &p);
  GameObject& c = scene.CreateObject("c", &p);
  Transform& t = p.transform();
  ASSERT_EQ(t.childCount(), 3);
  EXPECT_EQ(t.GetChild(0), &a.transform());
  EXPECT_EQ(t.GetChild(3), nullptr);
  EXPECT_EQ(t.GetChild(-1), nullptr);
  EXPECT_EQ(c.transform().GetSiblingIndex(), 2);
  // The others shift to make room: c, a, b.
  c.transform().SetSiblingIndex(0);
  EXPECT_EQ(t.GetChild(0), &c.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
  // Now c, b, a.
  a.transform().SetAsLastSibling();
  EXPECT_EQ(t.GetChild(2), &a.transform());
  // Clamped to the last place: c, a, b.
  b.transform().SetSiblingIndex(99);
  EXPECT_EQ(t.GetChild(2), &b.transform()) << "indices clamp";
  // Clamped to the first place: b, c, a.
  b.transform().SetSiblingIndex(-5);
  EXPECT_EQ(t.GetChild(0), &b.transform());
  // Detaching a leaves b, c, and a can no longer be found through p.
  a.SetParent(nullptr);
  EXPECT_EQ(t.childCount(), 2);
  EXPECT_EQ(a.transform().parent(), nullptr);
  EXPECT_EQ(p.FindChild("c"), &c);
  EXPECT_EQ(p.FindChild("a"), nullptr);
}

// "mid" comes first and holds an "x" of its own, so a search that went down each branch in turn
// would return the deeper one.
TEST_F(TransformTest, FindChildSearchesDirectChildrenFirst) {
  GameObject& p = scene.CreateObject("p");
  GameObject& deep = scene.CreateObject("x", &scene.CreateObject("mid", &p));
  GameObject& near = scene.CreateObject("x", &p);
  EXPECT_EQ(p.FindChild("x"), &near);
  EXPECT_NE(p.FindChild("x"), &deep);
}

// Both calls are ignored without an error and leave the tree as it was. Accepting either would
// close a loop of parents, and working out a world position by following them would never end.
TEST_F(TransformTest, ParentingUnderADescendantIsRefused) {
  GameObject& a = scene.CreateObject("a");
  GameObject& b = scene.CreateObject("b", &a);
  GameObject& c = scene.CreateObject("c", &b);
  a.SetParent(&c);
  a.SetParent(&a);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(c.parent(), &b);
  ExpectNear(c.transform().position(), {}, "no cycle to walk");
}

// An object's own flag is untouched by its parent. What changes on reparenting is the combined
// state, which goes false under a hidden parent and true again at the root.
TEST_F(TransformTest, ReparentingFollowsTheNewParentsActiveState) {
  GameObject& hidden = scene.CreateObject("hidden");
  hidden.SetActive(false);
  GameObject& o = scene.CreateObject("o");
  o.SetParent(&hidden);
  EXPECT_TRUE(o.activeSelf());
  EXPECT_FALSE(o.activeInHierarchy());
  o.SetParent(nullptr);
  EXPECT_TRUE(o.activeInHierarchy());
}

}  // namespace
