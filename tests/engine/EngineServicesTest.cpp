// Every engine owns its services: a new engine starts with fresh ones, and an engine made inside
// another (tests do this) leaves the outer one's state alone.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/VideoAdService.h"

namespace {

TEST(EngineServicesTest, ANestedEngineHasItsOwnServicesAndLeavesTheOuterOnesAlone) {
  Settings::ResetToDefaults();
  Engine outer;
  Input::FeedDown(0, {10, 20});
  outer.Step(0.02);
  VideoAdService::Initialize("outer-game", true);
  ASSERT_EQ(Input::touchCount(), 1);
  ASSERT_TRUE(VideoAdService::isInitialized());
  {
    Engine inner;
    EXPECT_EQ(&Engine::Current(), &inner);
    EXPECT_EQ(Input::touchCount(), 0) << "fresh touches";
    EXPECT_FALSE(VideoAdService::isInitialized()) << "a fresh ad stand-in";
    Input::FeedDown(3, {1, 1});
    inner.Step(0.02);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  }
  EXPECT_EQ(&Engine::Current(), &outer);
  ASSERT_EQ(Input::touchCount(), 1) << "the outer engine's touch is still down";
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_TRUE(VideoAdService::isInitialized());
  Settings::ResetToDefaults();
}

TEST(EngineServicesTest, InputWithoutAnEngineIsEmptyAndGoesNowhere) {
  ASSERT_FALSE(Engine::HasCurrent());
  Input::FeedDown(0, {1, 2});
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  Engine engine;
  engine.Step(0.02);
  EXPECT_EQ(Input::touchCount(), 0) << "nothing fed before the engine existed reaches it";
}

TEST(EngineServicesTest, AnEngineThatEndsBeforeALaterOneLeavesNoStaleCurrent) {
  ASSERT_FALSE(Engine::HasCurrent());
  auto first = std::make_unique<Engine>();
  auto second = std::make_unique<Engine>();  // made while the first still runs, as a replaced scene is
  first.reset();
  EXPECT_EQ(&Engine::Current(), second.get());
  second.reset();
  EXPECT_FALSE(Engine::HasCurrent()) << "not the first engine, which is gone";
}

}  // namespace
