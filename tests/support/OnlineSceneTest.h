#pragma once
// An online test around the game's test scene, started logged out.
#include <memory>

#include "platform/SocialClient.h"
#include "support/GameTestScene.h"
#include "support/OnlineTest.h"

class OnlineSceneTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    if (IsSkipped()) return;
    scene = std::make_unique<GameTestScene>();
    SocialClient::LogOut();
  }
  void TearDown() override {
    scene.reset();
    OnlineTest::TearDown();
  }

  std::unique_ptr<GameTestScene> scene;
};
