// Drawings of bodies go between the last two physics poses, by the accumulator's alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {

// Records the pose each fixed step starts from (the end of the step before).
struct PoseLog : ComponentOf<PoseLog> {
  std::vector<Vector2> poses;
  void OnPhysicsStep() override { poses.push_back(transform().position().XY()); }
};

struct Falling {
  Engine engine;  // fixed step 0.02 s
  GameObject& light = engine.scene().CreateObject("light");
  GameObject& halo = engine.scene().CreateObject("halo", &light);
  Rigidbody2D* body = nullptr;
  SpriteRenderer* sprite = nullptr;
  SpriteRenderer* child = nullptr;
  Falling() {
    light.transform().SetPosition({0, 2, 0});
    body = &light.AddComponent<Rigidbody2D>();
    light.AddComponent<CircleCollider2D>();
    body->SetVelocity({1.5f, 4});
    sprite = &light.AddComponent<SpriteRenderer>();
    halo.transform().SetLocalPosition({0.25f, 0, 0});
    child = &halo.AddComponent<SpriteRenderer>();
  }
};

TEST(DrawnPose, MovesOnEveryFrameAndCarriesItsChildren) {
  Falling f;
  // 60 Hz frames over a 50 Hz step: one frame in six runs no step at all. The first frame runs
  // none, the second the first step.
  f.engine.Step(1.0 / 60);
  float lastX = f.sprite->DrawnPosition().x;
  for (int frame = 1; frame < 40; ++frame) {
    f.engine.Step(1.0 / 60);
    float alpha = f.engine.interpolationAlpha();
    ASSERT_GE(alpha, 0.0f);
    ASSERT_LE(alpha, 1.0f);
    Vector3 drawn = f.sprite->DrawnPosition();
    Vector2 physics = f.light.transform().position().XY();
    EXPECT_LE(physics.x - drawn.x, 1.5f * 0.02f + 1e-5f) << "at most one step behind";
    EXPECT_GE(physics.x - drawn.x, -1e-5f);
    EXPECT_GT(drawn.x, lastX) << "the drawing moves on every frame while the body moves (frame " << frame << ")";
    lastX = drawn.x;
    // A child drawing keeps its offset from the interpolated body.
    Vector3 childDrawn = f.child->DrawnPosition();
    EXPECT_FLOAT_EQ(childDrawn.x, drawn.x + 0.25f);
    EXPECT_FLOAT_EQ(childDrawn.y, drawn.y);
  }
}

TEST(DrawnPose, IsTheLerpOfTheStepsStartAndEndByTheAccumulator) {
  Falling f;
  PoseLog& log = f.light.AddComponent<PoseLog>();
  // Frame lengths that leave different remainders in the accumulator.
  const double frames[] = {0.013, 0.021, 0.007, 0.033, 0.02, 0.011, 0.029, 0.017, 0.041, 0.005};
  double carried = 0;
  for (double dt : frames) {
    f.engine.Step(dt);
    carried += dt;
    while (carried >= 0.02 - 1e-6) carried -= 0.02;
    if (log.poses.empty()) continue;                   // no step yet: nothing to draw between
    Vector2 from = log.poses.back();                   // where the last step began
    Vector2 to = f.light.transform().position().XY();  // where it ended
    float alpha = f.engine.interpolationAlpha();
    EXPECT_NEAR(alpha, std::max(0.0, carried) / 0.02, 1e-4) << "alpha is the accumulator over the step";
    Vector3 drawn = f.sprite->DrawnPosition();
    EXPECT_NEAR(drawn.x, from.x + (to.x - from.x) * alpha, 1e-5);
    EXPECT_NEAR(drawn.y, from.y + (to.y - from.y) * alpha, 1e-5);
    EXPECT_FLOAT_EQ(f.body->interpolatedPosition().y, drawn.y);
  }
}

TEST(DrawnPose, APoseSetByTheGameAfterTheStepIsDrawnAsItIs) {
  Falling f;
  for (int i = 0; i < 5; ++i) f.engine.Step(1.0 / 60);
  f.light.transform().SetPosition({-1, -3, 0});  // e.g. the light put back to rest
  Vector3 drawn = f.sprite->DrawnPosition();
  EXPECT_FLOAT_EQ(drawn.x, -1);
  EXPECT_FLOAT_EQ(drawn.y, -3);
}

TEST(DrawnPose, DrawingsWithoutABodyAreDrawnAtTheirTransform) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("bar");
  o.transform().SetPosition({1, 2, 0});
  o.AddComponent<BoxCollider2D>();
  SpriteRenderer& s = o.AddComponent<SpriteRenderer>();
  engine.Step(0.013);
  Vector3 p = s.DrawnPosition();
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
}

}  // namespace
