/*
 * Checks the four boxes that frame the camera's view, first as geometry and then in running
 * physics. The geometry test compares the measured screen and each box with numbers worked out
 * from a 5.625 x 10 view. The other tests switch gravity off, run one frame, start play and
 * disable the GameManager so that the camera stays put. Only then do they place the light, make
 * its body dynamic and step frames to see whether the run ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/GameManager.h"
#include "level/InstantDeath.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "level/ShaftTestKit.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {

// Keeps the order of the camera's children, which callers rely on when they index the boxes as
// top, bottom, right and left.
std::vector<GameObject*> FrameObjects(GameObject& camera) {
  std::vector<GameObject*> out;
  for (GameObject* child : camera.children())
    if (child->GetComponent<BoxCollider2D>()) out.push_back(child);
  return out;
}

TEST(ScreenColliders, MeasuresTheScreenAndFramesIt) {
  // A 9:16 screen whose camera shows 10 units of height, at two camera positions.
  for (Vector3 camera : {Vector3{0, 0, -10}, Vector3{1.5f, 20, -10}}) {
    SCOPED_TRACE(testing::Message() << "camera at " << camera.x << "," << camera.y);
    GameTestSceneOptions options;
    options.cameraPosition = camera;
    ShaftTestScene s(options);
    EXPECT_FLOAT_EQ(ScreenColliders::Size().x, 5.625f);
    EXPECT_FLOAT_EQ(ScreenColliders::Size().y, 10);
    EXPECT_FLOAT_EQ(ScreenColliders::HorizontalEdge().x, camera.x - 2.8125f);
    // The edge is a pair, not a point: x holds the left border and y the right one.
    EXPECT_FLOAT_EQ(ScreenColliders::HorizontalEdge().y, camera.x + 2.8125f);
    // Half the view height plus 0.5 above the camera: 5.5 for a camera at 0 and 25.5 for one at
    // 20.
    EXPECT_FLOAT_EQ(ObstacleManager::InitialNextY(), camera.y + 5.5f);

    std::vector<GameObject*> frame = FrameObjects(*s.game->cameraObject);
    ASSERT_EQ(frame.size(), 4u);  // top, bottom, right, left
    struct Expect {
      Vector2 position, scale;
      bool deadly;
    };
    // The deadly boxes are centred 5 + 0.6 + 0.5 from the camera: half the view, the gap and half
    // their thickness. The walls have no gap, 2.8125 + 0.5 = 3.3125. Their height of 13.2 is twice
    // 6.6, so they reach the outer sides of the top and bottom boxes and leave no open corner.
    const Expect expected[] = {
        {{camera.x, camera.y + 6.1f}, {5.625f, 1}, true},
        {{camera.x, camera.y - 6.1f}, {5.625f, 1}, true},
        {{camera.x + 3.3125f, camera.y}, {1, 13.2f}, false},
        {{camera.x - 3.3125f, camera.y}, {1, 13.2f}, false},
    };
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      GameObject& o = *frame[k];
      EXPECT_EQ(o.name(), "");
      EXPECT_EQ(o.layer(), ScreenColliders::DeathColliderLayer);
      EXPECT_NEAR(o.transform().position().x, expected[k].position.x, 1e-4);
      EXPECT_NEAR(o.transform().position().y, expected[k].position.y, 1e-4);
      EXPECT_FLOAT_EQ(o.transform().position().z, 0);
      EXPECT_NEAR(o.transform().lossyScale().x, expected[k].scale.x, 1e-4);
      EXPECT_NEAR(o.transform().lossyScale().y, expected[k].scale.y, 1e-4);
      EXPECT_EQ(o.GetComponent<InstantDeath>() != nullptr, expected[k].deadly);
      // Deadly boxes only report contact, while the side walls are solid and stop the body.
      EXPECT_EQ(o.GetComponent<BoxCollider2D>()->isTrigger(), expected[k].deadly);
    }
  }
}

struct Flight {
  Vector2 start, velocity;
  bool dies;
  const char* what;
};

// The light in flight against the frame, with real physics, at a standing camera.
void Fly(const Flight& f) {
  SCOPED_TRACE(f.what);
  GameTestSceneOptions options;
  options.gravityScale = 0;
  ShaftTestScene s(options);
  s.game->Frame();
  GameManager::StartPlaying();
  s.game->cameraObject->transform().SetPosition({0, 0, -10});
  GameManager::Instance()->SetEnabled(false);  // the camera stays put
  s.game->light->transform().SetPosition({f.start.x, f.start.y, 0});
  s.game->body->SetBodyType(RigidbodyType2D::Dynamic);
  s.game->body->SetVelocity(f.velocity);
  // Three seconds in all. At speed 8 from height 3 the light touches a trigger after about 0.26 s,
  // and at speed 12 it would fly 36 units if a wall did not hold it.
  for (int frame = 0; frame < 90; ++frame) s.game->Frame(1.0 / 30);
  EXPECT_EQ(GameManager::GameState() == GameState::Dead, f.dies);
  const Vector3 at = s.game->light->transform().position();
  if (!f.dies) {
    EXPECT_GT(at.x, -2.8125f);
    EXPECT_LT(at.x, 2.8125f);
  }
}

TEST(ScreenColliders, TopAndBottomTriggersEndTheRunAndTheWallsHold) {
  const Flight flights[] = {
      {{0, 3}, {0, 8}, true, "up through the top edge"},
      {{0, -3}, {0, -8}, true, "down through the bottom edge"},
      {{1, 0}, {12, 0}, false, "into the right wall"},
      {{-1, 0}, {-12, 0}, false, "into the left wall"},
  };
  for (const Flight& f : flights) Fly(f);
}

TEST(ScreenColliders, DeathTriggersSitJustBeyondTheEdges) {
  // The triggers begin 0.6 units beyond the edges; the light's radius is 0.5.
  struct Case {
    float y;
    bool dies;
  };
  // With its radius the light reaches 5.4 from 4.9, short of the trigger at 5.6, but 5.8 from 5.3,
  // which overlaps. A body at rest must die too, without flying in.
  const Case cases[] = {{4.9f, false}, {5.3f, true}, {-4.9f, false}, {-5.3f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y);
    GameTestSceneOptions options;
    options.gravityScale = 0;
    ShaftTestScene s(options);
    s.game->Frame();
    GameManager::StartPlaying();
    GameManager::Instance()->SetEnabled(false);
    s.game->light->transform().SetPosition({0, c.y, 0});
    s.game->body->SetBodyType(RigidbodyType2D::Dynamic);  // at rest where it was put
    for (int frame = 0; frame < 3; ++frame) s.game->Frame(1.0 / 30);
    EXPECT_EQ(GameManager::GameState() == GameState::Dead, c.dies);
  }
}

}  // namespace
