// The particle pool: made once, reused, never grown by emitting.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"

namespace {

Particle At(float x, float life = 1.0f) {
  Particle p;
  p.position = {x, 0};
  p.life = life;
  return p;
}

class ParticlePoolTest : public ::testing::Test {
 protected:
  Engine engine;
  ParticleRenderer& pool = engine.scene().CreateObject("effects").AddComponent<ParticleRenderer>();
};

TEST_F(ParticlePoolTest, EmittingFillsTheSlotsMadeAtLoadAndNeverGrowsThem) {
  pool.Allocate(8);
  const Particle* storage = pool.particles().data();
  for (int i = 0; i < 50; ++i) ASSERT_NE(pool.Emit(At(static_cast<float>(i))), nullptr);
  EXPECT_EQ(pool.capacity(), 8u);
  EXPECT_EQ(pool.particles().data(), storage) << "no reallocation while emitting";
  EXPECT_EQ(pool.aliveCount(), 8u);
}

TEST_F(ParticlePoolTest, AFullPoolReplacesItsOldestParticle) {
  pool.Allocate(3);
  pool.Emit(At(1));
  pool.Advance(0.3f);
  pool.Emit(At(2));
  pool.Advance(0.3f);
  pool.Emit(At(3));
  Particle* p = pool.Emit(At(4));
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->age, 0);
  float xs[3];
  for (int i = 0; i < 3; ++i) xs[i] = pool.particles()[i].position.x;
  EXPECT_FLOAT_EQ(xs[0], 4) << "the first emitted, the oldest, made room";
  EXPECT_FLOAT_EQ(xs[1], 2);
  EXPECT_FLOAT_EQ(xs[2], 3);
}

TEST_F(ParticlePoolTest, ParticlesMoveFallAndDieAtTheEndOfTheirLifeFreeingTheirSlot) {
  pool.Allocate(2);
  pool.gravity = {0, -10};
  Particle p = At(0, 0.5f);
  p.velocity = {2, 0};
  pool.Emit(p);
  pool.Advance(0.1f);
  const Particle& live = pool.particles()[0];
  EXPECT_TRUE(live.alive);
  EXPECT_NEAR(live.position.x, 0.2f, 1e-5f);
  EXPECT_NEAR(live.velocity.y, -1.0f, 1e-5f);
  EXPECT_LT(live.position.y, 0);
  pool.Advance(0.45f);
  EXPECT_FALSE(pool.particles()[0].alive);
  EXPECT_EQ(pool.aliveCount(), 0u);
  // The freed slot is used again before any live one is replaced.
  pool.Emit(At(5));
  pool.Emit(At(6));
  EXPECT_EQ(pool.aliveCount(), 2u);
}

TEST_F(ParticlePoolTest, BoundsCoverTheLiveParticlesAndAnEmptyPoolIsNotVisible) {
  pool.Allocate(4);
  Rect view = Rect{-10, -10, 10, 10};
  EXPECT_FALSE(pool.WorldBounds().Overlaps(view));
  Particle a = At(-2);
  a.startSize = 0.5f;
  pool.Emit(a);
  pool.Emit(At(3));
  pool.Advance(0);
  Rect b = pool.WorldBounds();
  EXPECT_FLOAT_EQ(b.xMin, -2.25f);
  EXPECT_GE(b.xMax, 3.0f);
  EXPECT_TRUE(b.Overlaps(view));
  pool.Clear();
  EXPECT_FALSE(pool.WorldBounds().Overlaps(view));
}

TEST_F(ParticlePoolTest, PlacedParticlesStayWhereTheirOwnerPutsThem) {
  pool.Allocate(1);
  pool.simulate = false;
  Particle p = At(1, 0.1f);
  p.velocity = {5, 5};
  pool.Emit(p);
  pool.Advance(1.0f);
  EXPECT_TRUE(pool.particles()[0].alive);
  EXPECT_FLOAT_EQ(pool.particles()[0].position.x, 1);
}

TEST_F(ParticlePoolTest, ACopyHasItsOwnPoolOfTheSameSizeAllDead) {
  pool.Allocate(5);
  pool.Emit(At(1));
  GameObject& copy = pool.gameObject().Clone();
  ParticleRenderer* other = copy.GetComponent<ParticleRenderer>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->capacity(), 5u);
  EXPECT_EQ(other->aliveCount(), 0u);
  EXPECT_NE(other->particles().data(), pool.particles().data());
}

}  // namespace
