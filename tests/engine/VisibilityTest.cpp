// The camera's view, and OnLeftView when a drawing stops being visible.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/VisibilitySystem.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"

namespace {

// Counts the hook's calls and notes the state seen from inside it. Both flags start true, so a
// false one proves that the hook ran and saw the change already made.
struct LeftViewProbe : ComponentOf<LeftViewProbe> {
  int left = 0;
  bool activeWhenLeft = true;
  bool visibleWhenLeft = true;
  void OnLeftView() override {
    ++left;
    activeWhenLeft = gameObject().activeInHierarchy();
    auto* r = GetComponent<SpriteRenderer>();
    visibleWhenLeft = r && r->isVisible();
  }
};

class VisibilityTest : public ::testing::Test {
 protected:
  // The members below build on one another: the scene comes from the engine, the object from the
  // scene and the camera from the object. They are initialized in declaration order, so that order
  // must stay.
  Engine engine;  // 1080 x 1920
  Scene& scene = engine.scene();
  GameObject& cameraObject = scene.CreateObject("camera");
  Camera& camera = cameraObject.AddComponent<Camera>();

  /// A unit sprite at (x, y) with a probe.
  LeftViewProbe& Drawing(GameObject& o, float x, float y) {
    o.transform().SetPosition({x, y, 0});
    o.AddComponent<SpriteRenderer>();
    return o.AddComponent<LeftViewProbe>();
  }
};

// With a height of 10 the width is 10 * 1080 / 1920 = 5.625, and centring on the origin puts the
// left edge at -2.8125 and the bottom at -5.
TEST_F(VisibilityTest, MainCameraViewIsTenUnitsTallAtTheScreensAspect) {
  EXPECT_EQ(Camera::main(), &camera);
  Rect v = camera.ViewRect();
  EXPECT_FLOAT_EQ(v.width(), 5.625f);
  EXPECT_FLOAT_EQ(v.height(), 10);
  EXPECT_FLOAT_EQ(v.xMin, -2.8125f);
  EXPECT_FLOAT_EQ(v.yMin, -5);
  scene.CreateObject("second").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &camera) << "the first camera stays the main one";
}

// One pixel position and the world point it must map to, for a camera placed at cameraAt. The name
// becomes the test's suffix.
struct ScreenCase {
  const char* name;
  Vector3 cameraAt;
  Vector3 screen;
  Vector3 world;
};

class CameraScreenToWorld : public VisibilityTest, public ::testing::WithParamInterface<ScreenCase> {};

// Checks both directions for each case. In QuarterUp, 270 / 1080 * 5.625 - 2.8125 gives x =
// -1.40625, and 1440 / 1920 * 10 - 5 gives y = 2.5.
TEST_P(CameraScreenToWorld, PixelsFromTheBottomLeftMapIntoTheView) {
  const ScreenCase& c = GetParam();
  cameraObject.transform().SetPosition(c.cameraAt);
  Vector3 w = camera.ScreenToWorldPoint(c.screen);
  EXPECT_NEAR(w.x, c.world.x, 1e-4f);
  EXPECT_NEAR(w.y, c.world.y, 1e-4f);
  // The result lies on the z = 0 plane, even with the camera at z = -10 or a screen point with z =
  // 10.
  EXPECT_EQ(w.z, 0);
  Vector3 back = camera.WorldToScreenPoint(c.world);
  // One pixel covers 10 / 1920, about 0.005 units, so an error in pixels is some two hundred times
  // larger than in units and needs the wider tolerance.
  EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
  EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
}

// The moved cameras shift the result by their own position: the bottom edge seen from y = 100 is
// 100 - 5 = 95, and the left edge seen from x = 3 is 3 - 2.8125 = 0.1875.
INSTANTIATE_TEST_SUITE_P(Cases, CameraScreenToWorld,
                         ::testing::Values(ScreenCase{"BottomLeft", {}, {0, 0, 0}, {-2.8125f, -5, 0}},
                                           ScreenCase{"TopRight", {}, {1080, 1920, 0}, {2.8125f, 5, 0}},
                                           ScreenCase{"Centre", {}, {540, 960, 0}, {0, 0, 0}},
                                           ScreenCase{"QuarterUp", {}, {270, 1440, 0}, {-1.40625f, 2.5f, 0}},
                                           ScreenCase{"ZIgnored", {}, {540, 960, 10}, {0, 0, 0}},
                                           ScreenCase{"CameraClimbed", {0, 100, -10}, {540, 0, 0}, {0, 95, 0}},
                                           ScreenCase{"CameraAside", {3, 0, 0}, {0, 960, 0}, {0.1875f, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisibilityTest, ViewFollowsTheScreenSize) {
  // A square screen makes the view as wide as it is tall. The size is half the height, so 2 gives
  // a view 4 units tall.
  Screen::SetSize(1000, 1000);
  EXPECT_FLOAT_EQ(camera.ViewRect().width(), 10);
  camera.orthographicSize = 2;
  EXPECT_FLOAT_EQ(camera.ViewRect().height(), 4);
}

TEST_F(VisibilityTest, DeactivatingAVisibleDrawingRaisesLeftViewAtOnceWithTheFlagAlreadyFalse) {
  GameObject& o = scene.CreateObject("o");
  LeftViewProbe& probe = Drawing(o, 0, 0);
  // A drawing counts as visible only after a step has run the visibility pass, so tests that
  // expect a hook call step once first.
  engine.Step(0.02);
  ASSERT_TRUE(o.GetComponent<SpriteRenderer>()->isVisible());
  o.SetActive(false);
  EXPECT_EQ(probe.left, 1) << "delivered inside SetActive";
  EXPECT_FALSE(probe.activeWhenLeft);
  EXPECT_FALSE(probe.visibleWhenLeft);
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_EQ(probe.left, 1) << "not again from the visibility pass";
}

TEST_F(VisibilityTest, DeactivatingAParentRaisesLeftViewOnVisibleDescendants) {
  GameObject& parent = scene.CreateObject("parent");
  GameObject& seen = scene.CreateObject("seen", &parent);
  GameObject& away = scene.CreateObject("away", &parent);
  LeftViewProbe& seenProbe = Drawing(seen, 1, 1);
  // At x = 100 it lies far outside the right edge at 2.8125, so the pass never marks it visible.
  LeftViewProbe& awayProbe = Drawing(away, 100, 0);
  engine.Step(0.02);
  // Only the parent is switched off; the child still hears the hook, because it is no longer
  // active in the hierarchy.
  parent.SetActive(false);
  EXPECT_EQ(seenProbe.left, 1);
  EXPECT_FALSE(seenProbe.activeWhenLeft);
  EXPECT_EQ(awayProbe.left, 0) << "never seen, never left";
}

// Leaving needs an earlier visible state. Neither switching an unseen drawing off and on nor
// hiding one before its first pass may raise the hook.
TEST_F(VisibilityTest, NeverSeenDrawingsRaiseNothing) {
  GameObject& o = scene.CreateObject("o");
  LeftViewProbe& probe = Drawing(o, 0, 50);
  for (int i = 0; i < 3; ++i) engine.Step(0.02);
  o.SetActive(false);
  o.SetActive(true);
  engine.Step(0.02);
  EXPECT_EQ(probe.left, 0);
  // Deactivated before the first visibility pass: not seen yet either.
  GameObject& fresh = scene.CreateObject("fresh");
  LeftViewProbe& freshProbe = Drawing(fresh, 0, 0);
  fresh.SetActive(false);
  EXPECT_EQ(freshProbe.left, 0);
}

TEST_F(VisibilityTest, ScrollingOutOfViewRaisesLeftViewOnceAndAgainAfterReturning) {
  GameObject& o = scene.CreateObject("o");
  LeftViewProbe& probe = Drawing(o, 0, 0);
  // A second probe on the same object shows that the hook goes to each of its components, not just
  // the first found.
  LeftViewProbe& second = o.AddComponent<LeftViewProbe>();
  engine.Step(0.02);
  // The camera climbs; the unit sprite's top (y = 0.5) leaves the view's bottom once it passes 0.5.
  for (float y = 0; y < 10; y += 0.25f) {
    cameraObject.transform().SetPosition({0, y, 0});
    engine.Step(0.02);
    // The view's bottom is at y - 5. At y = 5.5 it just touches the sprite's top and the sprite
    // still counts as visible; at 5.75 the hook comes, and later steps must not repeat it.
    int expected = y - 5 > 0.5f ? 1 : 0;
    ASSERT_EQ(probe.left, expected) << "camera at " << y;
  }
  EXPECT_EQ(second.left, 1) << "every component of the object hears it";
  EXPECT_TRUE(probe.activeWhenLeft);
  // Coming back into view arms the hook again, so the second departure below raises the count to
  // 2.
  cameraObject.transform().SetPosition({0, 0, 0});
  engine.Step(0.02);
  EXPECT_TRUE(o.GetComponent<SpriteRenderer>()->isVisible());
  o.transform().SetPosition({-4, 0, 0});  // left edge at -2.8125; the sprite's right edge at -3.5
  engine.Step(0.02);
  EXPECT_EQ(probe.left, 2);
}

// The same object goes in and out of view without moving, so the bounds must be worked out anew
// from scale and rotation on each pass. The view's top edge is at y = 5.
TEST_F(VisibilityTest, BoundsFollowScaleAndRotation) {
  GameObject& o = scene.CreateObject("o");
  LeftViewProbe& probe = Drawing(o, 0, 5.8f);  // bottom at 5.3: outside
  o.transform().SetLocalScale({1, 2, 1});      // bottom at 4.8: inside
  engine.Step(0.02);
  EXPECT_TRUE(o.GetComponent<SpriteRenderer>()->isVisible());
  o.transform().SetLocalRotation(90);  // now 2 wide, 1 tall: bottom at 5.3
  engine.Step(0.02);
  EXPECT_FALSE(o.GetComponent<SpriteRenderer>()->isVisible());
  EXPECT_EQ(probe.left, 1);
}

TEST_F(VisibilityTest, DisabledDrawingOrCameraCountsAsNotSeen) {
  GameObject& o = scene.CreateObject("o");
  LeftViewProbe& probe = Drawing(o, 0, 0);
  engine.Step(0.02);
  o.GetComponent<SpriteRenderer>()->SetEnabled(false);
  engine.Step(0.02);
  EXPECT_EQ(probe.left, 1);
  // The drawing has to be seen again first; otherwise switching the camera off would find nothing
  // visible to leave.
  o.GetComponent<SpriteRenderer>()->SetEnabled(true);
  engine.Step(0.02);
  cameraObject.SetActive(false);
  engine.Step(0.02);
  EXPECT_EQ(probe.left, 2);
}

// The hook runs during the visibility pass and deactivates objects that the same pass is dealing
// with, so the pass must tolerate its drawings changing state under it.
TEST_F(VisibilityTest, LeftViewHookMayHideOtherDrawings) {
  // An obstacle returning itself and its coin to the pool from inside the hook.
  struct Recycler : ComponentOf<Recycler> {
    GameObject* other = nullptr;
    void OnLeftView() override {
      gameObject().SetActive(false);
      if (other) other->SetActive(false);
    }
  };
  GameObject& a = scene.CreateObject("a");
  GameObject& b = scene.CreateObject("b");
  Drawing(a, 0, 0);
  LeftViewProbe& bProbe = Drawing(b, 0, 3);
  a.AddComponent<Recycler>().other = &b;
  engine.Step(0.02);
  // Only a leaves the view; b stays at y = 3 and is hidden by a's hook. Its single call therefore
  // comes from SetActive, and the next pass must not add another.
  a.transform().SetPosition({0, -20, 0});
  engine.Step(0.02);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
  EXPECT_EQ(bProbe.left, 1) << "b was visible when it was hidden";
  engine.Step(0.02);
  EXPECT_EQ(bProbe.left, 1);
}

TEST_F(VisibilityTest, RemovedDrawingIsForgotten) {
  GameObject& o = scene.CreateObject("o");
  Drawing(o, 0, 0);
  // Taken after the drawing was added, so removing its renderer must lower the count by exactly
  // one.
  std::size_t before = engine.visibility().renderers().size();
  o.RemoveComponent(*o.GetComponent<SpriteRenderer>());
  EXPECT_EQ(engine.visibility().renderers().size(), before - 1);
  // Has no expectation of its own: it runs a visibility pass after the removal, which would still
  // reach the renderer if some list had kept it.
  engine.Step(0.02);
}

}  // namespace
