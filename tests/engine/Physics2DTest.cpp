#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Box2DAccess.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {

constexpr float kStep = 0.02f;

/// Records every trigger entry its object hears of; optionally reacts.
class TriggerLog : public ComponentOf<TriggerLog> {
 public:
  void OnTriggerEntered(Collider2D& other) override {
    entered.push_back(&other);
    if (onEnter) onEnter(other);
  }
  std::vector<Collider2D*> entered;
  std::function<void(Collider2D&)> onEnter;
};

class Physics2DTest : public ::testing::Test {
 protected:
  Engine engine;

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kStep);
  }
  GameObject& Make(const std::string& name, Vector2 at, Vector2 scale = {1, 1}, GameObject* parent = nullptr) {
    GameObject& o = engine.scene().CreateObject(name, parent);
    o.transform().SetPosition({at.x, at.y, 0});
    o.transform().SetLocalScale({scale.x, scale.y, 1});
    return o;
  }
  /// A dynamic disc of radius r with a log, with no gravity unless asked.
  GameObject& Light(Vector2 at, float r = 0.25f) {
    GameObject& o = Make("light", at);
    o.AddComponent<CircleCollider2D>().SetRadius(r);
    o.AddComponent<Rigidbody2D>();
    o.AddComponent<TriggerLog>();
    return o;
  }
  /// A static trigger box with a log.
  GameObject& Trigger(Vector2 at, Vector2 scale = {1, 1}) {
    GameObject& o = Make("trigger", at, scale);
    o.AddComponent<BoxCollider2D>().SetTrigger(true);
    o.AddComponent<TriggerLog>();
    return o;
  }
  static std::size_t Entries(GameObject& o) { return o.GetComponent<TriggerLog>()->entered.size(); }
  static Rigidbody2D& Body(GameObject& o) { return *o.GetComponent<Rigidbody2D>(); }
  static b2Body* FixtureBody(GameObject& o) { return Box2DAccess::Fixture(*o.GetComponent<Collider2D>())->GetBody(); }
  /// Whether the collider's fixture takes part in the simulation: on an enabled body (an inactive
  /// object's own static body is put away altogether).
  static bool Simulated(GameObject& o) {
    b2Fixture* f = Box2DAccess::Fixture(*o.GetComponent<Collider2D>());
    return f && f->GetBody()->IsEnabled();
  }
  static void NoGravity() { Physics2D::SetGravity({0, 0}); }
};

// ---- Bodies ----

struct ForceCase {
  float mass;
  Vector2 force;
  Vector2 boxSize;  // the collider's area must not change the mass
};

TEST_F(Physics2DTest, ContinuousForceChangesVelocityByForceOverMassTimesStepOnce) {
  const ForceCase cases[] = {
      {1, {5, 0}, {1, 1}},
      {2.5f, {0, 10}, {4, 4}},
      {0.2f, {-3, 1}, {0.1f, 0.1f}},
  };
  NoGravity();
  for (const ForceCase& c : cases) {
    GameObject& o = Make("body", {0, 0});
    o.AddComponent<BoxCollider2D>().SetSize(c.boxSize);
    Rigidbody2D& rb = o.AddComponent<Rigidbody2D>();
    rb.SetMass(c.mass);
    EXPECT_FLOAT_EQ(Box2DAccess::Body(rb)->GetMass(), c.mass);
    rb.AddForce(c.force);
    Steps(1);
    Vector2 expected = c.force / c.mass * kStep;
    EXPECT_NEAR(rb.velocity().x, expected.x, 1e-5f) << "mass " << c.mass;
    EXPECT_NEAR(rb.velocity().y, expected.y, 1e-5f) << "mass " << c.mass;
    Steps(3);
    EXPECT_NEAR(rb.velocity().x, expected.x, 1e-5f) << "the force lasts one step";
    EXPECT_NEAR(rb.velocity().y, expected.y, 1e-5f) << "the force lasts one step";
    o.SetActive(false);
  }
}

TEST_F(Physics2DTest, ForceAddedBetweenStepsWaitsForTheNextStep) {
  NoGravity();
  GameObject& o = Light({0, 0});
  Rigidbody2D& rb = Body(o);
  rb.AddForce({4, 0});
  // A frame too short for a fixed step does not lose the force.
  engine.Step(kStep / 4);
  EXPECT_EQ(rb.velocity().x, 0);
  engine.Step(kStep * 3 / 4);
  EXPECT_NEAR(rb.velocity().x, 4 * kStep, 1e-5f);
}

TEST_F(Physics2DTest, GravityActsAndCanBeChanged) {
  EXPECT_EQ(Physics2D::gravity(), (Vector2{0, -9.81f}));
  GameObject& o = Light({0, 10});
  Steps(1);
  EXPECT_NEAR(Body(o).velocity().y, -9.81f * kStep, 1e-5f);
  EXPECT_LT(o.transform().position().y, 10);

  Physics2D::SetGravity({0, 5});
  EXPECT_EQ(Physics2D::gravity(), (Vector2{0, 5}));
  Body(o).SetVelocity({0, 0});
  Steps(1);
  EXPECT_NEAR(Body(o).velocity().y, 5 * kStep, 1e-5f);
}

TEST_F(Physics2DTest, GravityScaleAndDamping) {
  GameObject& floating = Light({0, 0});
  Body(floating).SetGravityScale(0);
  GameObject& heavy = Make("heavy", {5, 0});
  heavy.AddComponent<CircleCollider2D>();
  heavy.AddComponent<Rigidbody2D>().SetGravityScale(2);
  GameObject& damped = Make("damped", {10, 0});
  damped.AddComponent<CircleCollider2D>();
  Rigidbody2D& drb = damped.AddComponent<Rigidbody2D>();
  drb.SetGravityScale(0);
  drb.SetLinearDamping(5);
  drb.SetVelocity({1, 0});
  Steps(1);
  EXPECT_EQ(Body(floating).velocity().y, 0);
  EXPECT_NEAR(Body(heavy).velocity().y, -2 * 9.81f * kStep, 1e-5f);
  // Box2D's damping: v / (1 + step × damping).
  EXPECT_NEAR(drb.velocity().x, 1 / (1 + kStep * 5), 1e-5f);
}

TEST_F(Physics2DTest, KinematicBodiesIgnoreGravityAndForcesUntilMadeDynamic) {
  GameObject& o = Light({1, 2});
  Rigidbody2D& rb = Body(o);
  rb.SetBodyType(RigidbodyType2D::Kinematic);
  rb.AddForce({100, 100});
  Steps(5);
  EXPECT_EQ(rb.velocity(), (Vector2{0, 0}));
  EXPECT_EQ(o.transform().position(), (Vector3{1, 2, 0}));

  rb.SetBodyType(RigidbodyType2D::Dynamic);
  EXPECT_FLOAT_EQ(Box2DAccess::Body(rb)->GetMass(), rb.mass()) << "mass survives the type change";
  rb.AddForce({10, 0});
  Steps(1);
  EXPECT_NEAR(rb.velocity().x, 10 / rb.mass() * kStep, 1e-5f);
  EXPECT_NEAR(rb.velocity().y, -9.81f * kStep, 1e-5f);
  EXPECT_LT(o.transform().position().y, 2);
}

TEST_F(Physics2DTest, KinematicAtRestStaysWhereTheGamePutsIt) {
  GameObject& o = Light({0, 0});
  Rigidbody2D& rb = Body(o);
  Steps(10);  // falling
  rb.SetBodyType(RigidbodyType2D::Kinematic);
  rb.SetVelocity({0, 0});
  rb.Sleep();
  o.transform().SetPosition({0, 7, 3});
  Steps(10);
  EXPECT_EQ(o.transform().position(), (Vector3{0, 7, 3}));
  EXPECT_EQ(Box2DAccess::Body(rb)->GetPosition(), b2Vec2(0, 7)) << "the body was teleported to the transform";
  EXPECT_TRUE(rb.IsSleeping());
  EXPECT_EQ(rb.velocity(), (Vector2{0, 0}));

  rb.SetBodyType(RigidbodyType2D::Dynamic);
  Steps(1);
  EXPECT_LT(o.transform().position().y, 7) << "a thrown light falls from where it rested";
  EXPECT_EQ(o.transform().position().z, 3) << "z is kept";
}

TEST_F(Physics2DTest, KinematicBodyWithVelocityMovesItsObject) {
  GameObject& o = Light({0, 0});
  Rigidbody2D& rb = Body(o);
  rb.SetBodyType(RigidbodyType2D::Kinematic);
  rb.SetVelocity({0, 2});
  Steps(5);
  EXPECT_NEAR(o.transform().position().y, 2 * 5 * kStep, 1e-5f);
  EXPECT_EQ(rb.velocity(), (Vector2{0, 2}));
}

TEST_F(Physics2DTest, VelocitySetGetAndSleep) {
  NoGravity();
  GameObject& o = Light({0, 0});
  Rigidbody2D& rb = Body(o);
  rb.SetVelocity({3, -4});
  EXPECT_EQ(rb.velocity(), (Vector2{3, -4}));
  Steps(1);
  EXPECT_NEAR(o.transform().position().x, 3 * kStep, 1e-5f);
  EXPECT_NEAR(o.transform().position().y, -4 * kStep, 1e-5f);

  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  Vector3 at = o.transform().position();
  Steps(3);
  EXPECT_EQ(o.transform().position(), at);
  rb.WakeUp();
  EXPECT_FALSE(rb.IsSleeping());
}

TEST_F(Physics2DTest, TeleportedDynamicBodyCarriesOnFromTheNewPlace) {
  NoGravity();
  GameObject& o = Light({0, 0});
  Body(o).SetVelocity({1, 0});
  Steps(2);
  o.transform().SetPosition({0, -3, 0});
  Steps(1);
  EXPECT_NEAR(o.transform().position().x, kStep, 1e-5f);
  EXPECT_NEAR(o.transform().position().y, -3, 1e-5f);
  EXPECT_FLOAT_EQ(Body(o).velocity().x, 1);
}

TEST_F(Physics2DTest, StaticTypeDoesNotMove) {
  GameObject& o = Light({0, 5});
  Body(o).SetBodyType(RigidbodyType2D::Static);
  Steps(5);
  EXPECT_EQ(o.transform().position(), (Vector3{0, 5, 0}));
  EXPECT_EQ(Body(o).bodyType(), RigidbodyType2D::Static);
}

// ---- Triggers ----

TEST_F(Physics2DTest, TriggerFiresOnceOnEntryForBothObjects) {
  NoGravity();
  GameObject& light = Light({-3, 0});
  TriggerLog& second = light.AddComponent<TriggerLog>();
  GameObject& coin = Trigger({0, 0});
  Body(light).SetVelocity({5, 0});
  Steps(30);  // passes into and stays inside the box for several steps
  Body(light).SetVelocity({0, 0});
  light.transform().SetPosition({0, 0, 0});
  Steps(10);

  ASSERT_EQ(Entries(light), 1u);
  EXPECT_EQ(light.GetComponent<TriggerLog>()->entered[0], coin.GetComponent<Collider2D>());
  ASSERT_EQ(second.entered.size(), 1u) << "every component of the object hears of it";
  ASSERT_EQ(Entries(coin), 1u);
  EXPECT_EQ(coin.GetComponent<TriggerLog>()->entered[0], light.GetComponent<Collider2D>());

  // Leaving and coming back is a new entry.
  light.transform().SetPosition({-5, 0, 0});
  Steps(1);
  light.transform().SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(Entries(light), 2u);
  EXPECT_EQ(Entries(coin), 2u);
}

TEST_F(Physics2DTest, TriggerNeedsADynamicBody) {
  struct Case {
    const char* name;
    RigidbodyType2D type;
    bool withBody;
    bool fires;
  };
  const Case cases[] = {
      {"dynamic", RigidbodyType2D::Dynamic, true, true},
      {"kinematic", RigidbodyType2D::Kinematic, true, false},
      {"static body", RigidbodyType2D::Static, true, false},
      {"collider only", RigidbodyType2D::Dynamic, false, false},
  };
  NoGravity();
  float x = 0;
  for (const Case& c : cases) {
    GameObject& trigger = Trigger({x, 0});
    GameObject& other = Make(c.name, {x, 0});
    other.AddComponent<BoxCollider2D>();
    other.AddComponent<TriggerLog>();
    if (c.withBody) other.AddComponent<Rigidbody2D>().SetBodyType(c.type);
    Steps(3);
    EXPECT_EQ(Entries(trigger), c.fires ? 1u : 0u) << c.name;
    EXPECT_EQ(Entries(other), c.fires ? 1u : 0u) << c.name;
    x += 10;
  }
}

TEST_F(Physics2DTest, SolidContactsAreNotTriggers) {
  GameObject& light = Light({0, 1});
  GameObject& floor = Make("floor", {0, 0}, {10, 1});
  floor.AddComponent<BoxCollider2D>();
  floor.AddComponent<TriggerLog>();
  Steps(30);
  EXPECT_EQ(Entries(light), 0u);
  EXPECT_EQ(Entries(floor), 0u);
}

TEST_F(Physics2DTest, LayerMatrixFiltersTriggers) {
  struct Case {
    int lightLayer, triggerLayer;
    int offA, offB;  // the one pair switched off (-1: none)
    bool fires;
  };
  // 20 and 4 share a bit in Box2D's 16-bit filters; the matrix must tell them apart.
  const Case cases[] = {
      {0, 0, -1, -1, true}, {3, 20, 3, 20, false},   {3, 20, 20, 3, false},
      {3, 20, 3, 4, true},  {31, 31, 31, 31, false}, {10, 0, 0, 1, true},
  };
  NoGravity();
  float x = 0;
  for (const Case& c : cases) {
    if (c.offA >= 0) Physics2D::SetLayerCollision(c.offA, c.offB, false);
    GameObject& light = Light({x, 0});
    light.SetLayer(c.lightLayer);
    GameObject& trigger = Trigger({x, 0});
    trigger.SetLayer(c.triggerLayer);
    Steps(2);
    EXPECT_EQ(Entries(light), c.fires ? 1u : 0u) << c.lightLayer << " with " << c.triggerLayer;
    if (c.offA >= 0) {
      EXPECT_FALSE(Physics2D::GetLayerCollision(c.offB, c.offA)) << "symmetric";
      Physics2D::SetLayerCollision(c.offA, c.offB, true);
    }
    light.SetActive(false);
    trigger.SetActive(false);
    x += 10;
  }
}

TEST_F(Physics2DTest, LayerAndMatrixChangesTakeEffectByTheNextStep) {
  NoGravity();
  Physics2D::SetLayerCollision(1, 2, false);
  GameObject& light = Light({0, 0});
  light.SetLayer(1);
  GameObject& trigger = Trigger({0, 0});
  trigger.SetLayer(2);
  Steps(2);
  EXPECT_EQ(Entries(light), 0u);

  trigger.SetLayer(3);
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);

  // Switching the pair off ends the overlap; switching it back on is a new entry.
  Physics2D::SetLayerCollision(1, 3, false);
  Steps(1);
  Physics2D::SetLayerCollision(1, 3, true);
  Steps(1);
  EXPECT_EQ(Entries(light), 2u);
}

TEST_F(Physics2DTest, MaskForProjectsTheLowSixteenLayers) {
  PhysicsWorld& world = engine.physics();
  EXPECT_EQ(world.MaskFor(5), 0xFFFF);
  Physics2D::SetLayerCollision(5, 2, false);
  Physics2D::SetLayerCollision(5, 21, false);
  EXPECT_EQ(world.MaskFor(5), 0xFFFF & ~(1 << 2));
  EXPECT_EQ(world.MaskFor(2), 0xFFFF & ~(1 << 5));
  EXPECT_FALSE(Physics2D::GetLayerCollision(21, 5));
  EXPECT_FALSE(Physics2D::GetLayerCollision(-1, 0));
  EXPECT_FALSE(Physics2D::GetLayerCollision(0, 32));
}

TEST_F(Physics2DTest, HandlersMayDeactivateAndChangeBodiesDuringDispatch) {
  NoGravity();
  GameObject& light = Light({0, 0});
  GameObject& first = Trigger({0, 0});
  GameObject& second = Trigger({0, 0.1f});
  GameObject& third = Trigger({0, -0.1f});
  // The first trigger to fire stops the light and hides it; later entries of the same step do
  // not reach the hidden light, but still reach the triggers.
  light.GetComponent<TriggerLog>()->onEnter = [&](Collider2D&) {
    Body(light).SetBodyType(RigidbodyType2D::Kinematic);
    Body(light).SetVelocity({0, 0});
    Body(light).Sleep();
    light.SetActive(false);
  };
  // One trigger removes another's collider mid-dispatch.
  first.GetComponent<TriggerLog>()->onEnter = [&](Collider2D&) {
    third.RemoveComponent(*third.GetComponent<Collider2D>());
  };
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);
  EXPECT_EQ(Entries(first), 1u);
  EXPECT_EQ(Entries(second), 1u);
  EXPECT_LE(Entries(third), 1u) << "nothing after its collider is gone";
  EXPECT_FALSE(FixtureBody(light)->IsEnabled());
  Steps(3);
  EXPECT_EQ(Entries(light), 1u);
}

TEST_F(Physics2DTest, DeactivatedColliderReportsNothingAndReactivationRestoresIt) {
  NoGravity();
  GameObject& light = Light({0, 0});
  GameObject& trigger = Trigger({0, 0});
  trigger.SetActive(false);
  EXPECT_FALSE(Simulated(trigger));
  Steps(3);
  EXPECT_EQ(Entries(light), 0u);

  trigger.SetActive(true);
  EXPECT_TRUE(Simulated(trigger));
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);
  EXPECT_EQ(Entries(trigger), 1u);
}

// An inactive object's own static body is put away and made again on activation: it must come
// back as the disabled body would have been, which steps kept moving and reshaping to its
// transform, but which no move between the last step and the activation reached.
TEST_F(Physics2DTest, AnInactiveCollidersBodyComesBackAsTheStepsLeftIt) {
  struct Case {
    const char* what;
    bool stepWhileInactive;
    Vector2 movedTo;
    float scaledTo;
    Vector2 bodyOnReturn;
    float halfWidthOnReturn;
  };
  const Case cases[] = {
      {"moved, then a step", true, {5, 1}, 1, {5, 1}, 0.5f},
      {"moved, no step before the activation", false, {5, 1}, 1, {0, 0}, 0.5f},
      {"scaled, then a step", true, {0, 0}, 3, {0, 0}, 1.5f},
      {"scaled, no step before the activation", false, {0, 0}, 3, {0, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    GameObject& o = Make(c.what, {0, 0});
    BoxCollider2D& box = o.AddComponent<BoxCollider2D>();
    Steps(1);
    o.SetActive(false);
    EXPECT_EQ(Box2DAccess::Fixture(box), nullptr) << c.what;
    o.transform().SetPosition({c.movedTo.x, c.movedTo.y, 0});
    o.transform().SetLocalScale({c.scaledTo, c.scaledTo, 1});
    if (c.stepWhileInactive) Steps(1);
    ColliderShape2D shape;
    ASSERT_TRUE(box.BuiltShape(shape)) << c.what << ": an inactive collider keeps its shape";
    EXPECT_NEAR(shape.vertices[1].x, c.halfWidthOnReturn, 1e-6f) << c.what;
    o.SetActive(true);
    b2Fixture* f = Box2DAccess::Fixture(box);
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(f->GetBody()->GetPosition().x, c.bodyOnReturn.x) << c.what;
    EXPECT_EQ(f->GetBody()->GetPosition().y, c.bodyOnReturn.y) << c.what;
    EXPECT_NEAR(f->GetAABB(0).upperBound.x, c.bodyOnReturn.x + c.halfWidthOnReturn + b2_polygonRadius, 1e-5f)
        << c.what << ": the broad phase has the shape where the body is";
    Steps(1);
    EXPECT_EQ(f->GetBody()->GetPosition().x, c.movedTo.x) << c.what << ": the next step moves it";
    EXPECT_NEAR(f->GetAABB(0).upperBound.x, c.movedTo.x + 0.5f * c.scaledTo + b2_polygonRadius, 1e-5f) << c.what;
  }
}

TEST_F(Physics2DTest, DeactivatingAParentDisablesChildBodies) {
  GameObject& parent = Make("parent", {0, 0});
  GameObject& child = Make("child", {0, 5}, {1, 1}, &parent);
  child.AddComponent<CircleCollider2D>();
  child.AddComponent<Rigidbody2D>();
  parent.SetActive(false);
  EXPECT_FALSE(Box2DAccess::Body(Body(child))->IsEnabled());
  Steps(5);
  EXPECT_EQ(child.transform().position().y, 5) << "an inactive body does not fall";
  parent.SetActive(true);
  Steps(1);
  EXPECT_LT(child.transform().position().y, 5);
}

TEST_F(Physics2DTest, DisabledColliderHasNoFixture) {
  NoGravity();
  GameObject& light = Light({0, 0});
  GameObject& trigger = Trigger({0, 0});
  Collider2D& c = *trigger.GetComponent<Collider2D>();
  c.SetEnabled(false);
  EXPECT_EQ(Box2DAccess::Fixture(c), nullptr);
  Steps(2);
  EXPECT_EQ(Entries(light), 0u);
  c.SetEnabled(true);
  ASSERT_NE(Box2DAccess::Fixture(c), nullptr);
  EXPECT_TRUE(Box2DAccess::Fixture(c)->IsSensor());
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);
}

// ---- Solid contacts ----

TEST_F(Physics2DTest, SolidWallStopsAFastSmallBody) {
  NoGravity();
  GameObject& wall = Make("wall", {2, 0}, {0.1f, 10});
  wall.AddComponent<BoxCollider2D>();
  // 10 m/s at 0.02 s steps moves 0.2 per step: twice the wall's thickness and the disc's width.
  GameObject& light = Light({0, 0}, 0.05f);
  Body(light).SetVelocity({10, 0});
  Steps(50);
  EXPECT_LT(light.transform().position().x, 2 - 0.05f - 0.05f + 0.02f);
  EXPECT_LE(Body(light).velocity().x, 0.01f);
}

TEST_F(Physics2DTest, BouncinessBounces) {
  struct Case {
    float bounciness;
    bool bounces;
  };
  const Case cases[] = {{0, false}, {0.8f, true}};
  float x = 0;
  for (const Case& c : cases) {
    GameObject& floor = Make("floor", {x, 0}, {4, 1});
    floor.AddComponent<BoxCollider2D>().SetBounciness(c.bounciness);
    GameObject& light = Light({x, 3});
    float fastestUp = 0;
    for (int i = 0; i < 60; ++i) {
      Steps(1);
      fastestUp = std::max(fastestUp, Body(light).velocity().y);
    }
    if (c.bounces)
      EXPECT_GT(fastestUp, 3.0f) << c.bounciness;  // impact at about 6.3 m/s
    else
      EXPECT_LT(fastestUp, 0.5f) << c.bounciness;
    EXPECT_GT(light.transform().position().y, 0.5f) << "never through the floor";
    x += 10;
  }
}

// ---- Colliders follow their objects ----

TEST_F(Physics2DTest, ColliderWithoutBodyFollowsItsMovingParent) {
  NoGravity();
  GameObject& camera = Make("camera", {0, 0});
  GameObject& frame = Make("frame", {0, 0}, {1, 1}, &camera);
  frame.transform().SetLocalPosition({0, 2, 0});
  frame.AddComponent<BoxCollider2D>().SetTrigger(true);
  frame.AddComponent<TriggerLog>();
  b2Body* body = FixtureBody(frame);
  EXPECT_EQ(body->GetType(), b2_staticBody);
  EXPECT_EQ(body->GetPosition(), b2Vec2(0, 2));

  GameObject& light = Light({0, 7});
  Steps(2);
  EXPECT_EQ(Entries(light), 0u);
  camera.transform().SetPosition({0, 5, 0});
  camera.transform().SetRotation(90);
  Steps(1);
  EXPECT_NEAR(body->GetPosition().x, -2, 1e-5f);
  EXPECT_NEAR(body->GetPosition().y, 5, 1e-5f);
  EXPECT_NEAR(body->GetAngle(), b2_pi / 2, 1e-5f);
  EXPECT_EQ(Entries(light), 0u);
  camera.transform().SetRotation(0);
  Steps(1);
  EXPECT_EQ(Entries(light), 1u) << "the frame reached the light";
  EXPECT_EQ(frame.transform().position().y, 7) << "a static collider never moves its object";
}

TEST_F(Physics2DTest, ScaleChangeRebuildsTheFixture) {
  GameObject& parent = Make("parent", {0, 0});
  GameObject& box = Make("box", {0, 0}, {1, 1}, &parent);
  BoxCollider2D& bc = box.AddComponent<BoxCollider2D>();
  GameObject& disc = Make("disc", {5, 0});
  CircleCollider2D& cc = disc.AddComponent<CircleCollider2D>();
  auto halfExtents = [&] {
    auto& poly = static_cast<b2PolygonShape&>(*Box2DAccess::Fixture(bc)->GetShape());
    b2Vec2 lo = poly.m_vertices[0], hi = poly.m_vertices[0];
    for (int i = 1; i < poly.m_count; ++i) {
      lo = b2Min(lo, poly.m_vertices[i]);
      hi = b2Max(hi, poly.m_vertices[i]);
    }
    return 0.5f * (hi - lo);
  };
  EXPECT_NEAR(halfExtents().x, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Box2DAccess::Fixture(cc)->GetShape()->m_radius, 0.5f);

  box.transform().SetLocalScale({2, 3, 1});
  parent.transform().SetLocalScale({2, 1, 1});
  disc.transform().SetLocalScale({1, -3, 1});
  Steps(1);
  EXPECT_NEAR(halfExtents().x, 2, 1e-5f);
  EXPECT_NEAR(halfExtents().y, 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Box2DAccess::Fixture(cc)->GetShape()->m_radius, 1.5f);

  bc.SetSize({0.5f, 1});
  bc.SetOffset({1, 0});
  EXPECT_NEAR(halfExtents().x, 1, 1e-5f);
  b2Vec2 centre = static_cast<b2PolygonShape*>(Box2DAccess::Fixture(bc)->GetShape())->m_centroid;
  EXPECT_NEAR(centre.x, 4, 1e-5f) << "the offset is scaled with the shape";
  cc.SetRadius(1);
  EXPECT_FLOAT_EQ(Box2DAccess::Fixture(cc)->GetShape()->m_radius, 3);
}

TEST_F(Physics2DTest, BuiltShapesAreReportedInWorldUnitsWithoutBox2D) {
  GameObject& box = Make("box", {3, 4}, {2, 1});
  BoxCollider2D& bc = box.AddComponent<BoxCollider2D>();
  bc.SetOffset({0.5f, 0});
  GameObject& disc = Make("disc", {-2, 0}, {1, 3});
  CircleCollider2D& cc = disc.AddComponent<CircleCollider2D>();
  Steps(1);

  ColliderShape2D shape;
  ASSERT_TRUE(bc.BuiltShape(shape));
  EXPECT_FALSE(shape.circle);
  ASSERT_EQ(shape.count, 4);
  Vector2 lo = shape.vertices[0], hi = shape.vertices[0];
  for (int i = 0; i < shape.count; ++i) {
    const Vector2 v = shape.vertices[static_cast<std::size_t>(i)];
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    EXPECT_NEAR(shape.normals[static_cast<std::size_t>(i)].Magnitude(), 1, 1e-5f);
  }
  // The object's frame: scale and offset applied, position not.
  EXPECT_NEAR(lo.x, -1 + 1, 1e-5f);
  EXPECT_NEAR(hi.x, 1 + 1, 1e-5f);
  EXPECT_NEAR(lo.y, -0.5f, 1e-5f);
  EXPECT_NEAR(hi.y, 0.5f, 1e-5f);
  EXPECT_NEAR(shape.centre.x, 1, 1e-5f);

  ASSERT_TRUE(cc.BuiltShape(shape));
  EXPECT_TRUE(shape.circle);
  EXPECT_FLOAT_EQ(shape.radius, 1.5f) << "the larger scale axis";
  EXPECT_EQ(shape.centre, Vector2{});

  cc.SetEnabled(false);
  EXPECT_FALSE(cc.BuiltShape(shape)) << "a disabled collider has no shape";
}

TEST_F(Physics2DTest, GrowingColliderReachesABodyAndPulsingReportsOnce) {
  NoGravity();
  GameObject& light = Light({1.5f, 0});
  GameObject& pulse = Trigger({0, 0});
  Steps(2);
  EXPECT_EQ(Entries(light), 0u);
  pulse.transform().SetLocalScale({4, 4, 1});
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);
  for (int i = 0; i < 10; ++i) {
    float s = 4 + 0.1f * static_cast<float>(i % 2);
    pulse.transform().SetLocalScale({s, s, 1});
    Steps(1);
  }
  EXPECT_EQ(Entries(light), 1u) << "a scale change keeps the overlap";
}

TEST_F(Physics2DTest, MovingOrGrowingTriggerReachesASleepingBody) {
  NoGravity();
  GameObject& light = Light({0, 0});
  GameObject& moving = Trigger({5, 0});
  GameObject& growing = Trigger({0, 3});
  Steps(40);
  ASSERT_TRUE(Body(light).IsSleeping()) << "Box2D put the resting body to sleep";
  moving.transform().SetPosition({0.5f, 0, 0});
  Steps(1);
  EXPECT_EQ(Entries(moving), 1u);
  EXPECT_EQ(Entries(growing), 0u);

  Steps(40);
  ASSERT_TRUE(Body(light).IsSleeping());
  growing.transform().SetLocalScale({6, 6, 1});
  Steps(1);
  EXPECT_EQ(Entries(growing), 1u);
  EXPECT_EQ(Entries(light), 2u);
}

TEST_F(Physics2DTest, BoxRotatesWithItsObject) {
  NoGravity();
  GameObject& bar = Make("bar", {0, 0}, {6, 0.2f});
  bar.AddComponent<BoxCollider2D>().SetTrigger(true);
  GameObject& light = Light({0, 2}, 0.1f);
  Steps(1);
  EXPECT_EQ(Entries(light), 0u);
  bar.transform().SetRotation(90);
  Steps(1);
  EXPECT_EQ(Entries(light), 1u);
}

// ---- Attachment order, removal, copies ----

TEST_F(Physics2DTest, ColliderAndBodyAttachInEitherOrder) {
  GameObject& a = Make("collider first", {0, 0});
  Collider2D& ca = a.AddComponent<BoxCollider2D>();
  EXPECT_EQ(ca.attachedRigidbody(), nullptr);
  b2Body* own = Box2DAccess::Fixture(ca)->GetBody();
  EXPECT_EQ(own->GetType(), b2_staticBody);
  Rigidbody2D& ra = a.AddComponent<Rigidbody2D>();
  EXPECT_EQ(ca.attachedRigidbody(), &ra);
  EXPECT_EQ(Box2DAccess::Fixture(ca)->GetBody(), Box2DAccess::Body(ra));

  GameObject& b = Make("body first", {3, 0});
  Rigidbody2D& rb = b.AddComponent<Rigidbody2D>();
  rb.SetMass(3);
  Collider2D& cb = b.AddComponent<CircleCollider2D>();
  EXPECT_EQ(Box2DAccess::Fixture(cb)->GetBody(), Box2DAccess::Body(rb));
  EXPECT_FLOAT_EQ(Box2DAccess::Body(rb)->GetMass(), 3) << "a new fixture does not change the mass";
  BoxCollider2D& cb2 = b.AddComponent<BoxCollider2D>();
  cb2.SetSize({5, 5});
  EXPECT_FLOAT_EQ(Box2DAccess::Body(rb)->GetMass(), 3);

  // Without the body the colliders fall back to static bodies of their own.
  b.RemoveComponent(rb);
  ASSERT_NE(Box2DAccess::Fixture(cb), nullptr);
  EXPECT_EQ(Box2DAccess::Fixture(cb)->GetBody()->GetType(), b2_staticBody);
  EXPECT_EQ(cb.attachedRigidbody(), nullptr);
  Steps(3);
  EXPECT_EQ(b.transform().position(), (Vector3{3, 0, 0}));

  int before = engine.physics().world().GetBodyCount();
  b.RemoveComponent(cb);
  b.RemoveComponent(cb2);
  EXPECT_EQ(Box2DAccess::Fixture(cb), nullptr);
  EXPECT_EQ(engine.physics().world().GetBodyCount(), before - 2);
  Steps(1);
}

TEST_F(Physics2DTest, RemovingAColliderFromABodyKeepsTheBody) {
  GameObject& o = Light({0, 0});
  Rigidbody2D& rb = Body(o);
  rb.SetMass(2);
  o.RemoveComponent(*o.GetComponent<Collider2D>());
  EXPECT_EQ(Box2DAccess::Body(rb)->GetFixtureList(), nullptr);
  EXPECT_FLOAT_EQ(Box2DAccess::Body(rb)->GetMass(), 2);
  Steps(1);
  EXPECT_NEAR(rb.velocity().y, -9.81f * kStep, 1e-5f);
}

TEST_F(Physics2DTest, ClonedObjectGetsItsOwnBodies) {
  NoGravity();
  GameObject& original = Light({0, 0});
  Body(original).SetMass(4);
  Body(original).SetVelocity({1, 0});
  GameObject& child = Make("child trigger", {0, 0}, {1, 1}, &original);
  child.AddComponent<BoxCollider2D>().SetTrigger(true);
  // Body before collider on the original, so the copies attach in that order too.
  GameObject& other = Make("other", {10, 0});
  other.AddComponent<Rigidbody2D>();
  other.AddComponent<CircleCollider2D>();

  GameObject& copy = original.Clone();
  GameObject& otherCopy = other.Clone();
  Rigidbody2D& rc = Body(copy);
  ASSERT_NE(Box2DAccess::Body(rc), nullptr);
  EXPECT_NE(Box2DAccess::Body(rc), Box2DAccess::Body(Body(original)));
  EXPECT_EQ(Box2DAccess::Fixture(*copy.GetComponent<Collider2D>())->GetBody(), Box2DAccess::Body(rc));
  EXPECT_FLOAT_EQ(Box2DAccess::Body(rc)->GetMass(), 4);
  EXPECT_EQ(rc.velocity(), (Vector2{1, 0}));
  GameObject* copiedChild = copy.FindChild("child trigger");
  ASSERT_NE(copiedChild, nullptr);
  EXPECT_NE(FixtureBody(*copiedChild), FixtureBody(child));
  EXPECT_EQ(FixtureBody(otherCopy), Box2DAccess::Body(Body(otherCopy)));
  EXPECT_NE(Box2DAccess::Body(Body(otherCopy)), Box2DAccess::Body(Body(other)));

  copy.transform().SetPosition({0, 20, 0});
  Body(copy).SetVelocity({0, 0});
  Steps(5);
  EXPECT_NEAR(original.transform().position().x, 5 * kStep, 1e-5f);
  EXPECT_EQ(copy.transform().position(), (Vector3{0, 20, 0}));
  EXPECT_NEAR(copiedChild->transform().position().y, 20, 1e-5f);

  original.RemoveComponent(Body(original));
  Steps(1);
  EXPECT_EQ(Box2DAccess::Fixture(*copy.GetComponent<Collider2D>())->GetBody(), Box2DAccess::Body(rc));
}

TEST_F(Physics2DTest, CopyOfAnInactiveObjectStartsDisabled) {
  GameObject& original = Trigger({0, 0});
  original.SetActive(false);
  GameObject& copy = original.Clone();
  EXPECT_FALSE(Simulated(copy));
  copy.SetActive(true);
  EXPECT_TRUE(Simulated(copy));
  EXPECT_FALSE(Simulated(original));
}

TEST_F(Physics2DTest, DynamicBodyWritesBackOnlyWhenItMoves) {
  GameObject& o = Light({1, 1});
  o.transform().SetRotation(30);
  Body(o).SetBodyType(RigidbodyType2D::Kinematic);
  Steps(2);
  EXPECT_EQ(o.transform().rotation(), 30) << "no round trip through radians";
  Body(o).SetBodyType(RigidbodyType2D::Dynamic);
  Body(o).SetFreezeRotation(false);
  Box2DAccess::Body(Body(o))->SetAngularVelocity(b2_pi);
  Steps(1);
  EXPECT_NEAR(o.transform().rotation(), 30 + 180 * kStep, 1e-3f);
}

}  // namespace
