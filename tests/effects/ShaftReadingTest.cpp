// What the player can read of the shaft in the authored scene: hints at the top edge come before
// their obstacles do, the edge glow grows toward a deadly line, and the simulator's screen-only
// eye sees nothing the screen does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/sim/ShaftView.h"
#include "effects/EdgeGlow.h"
#include "effects/ObstacleHints.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "level/BaseObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "support/GameManagerTestAccess.h"
#include "support/SceneForTest.h"
#include "ui/HudClearance.h"

namespace {

template <typename T>
T* Find() {
  for (Component* c : Scene::Current().components())
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

float CameraY() { return GameManager::Instance()->transform().position().y; }
float TopEdge() { return CameraY() + ScreenColliders::Size().y * 0.5f; }

/// The lowest point of an obstacle's drawings.
float Lowest(const BaseObstacle& o) {
  float lowest = 1e30f;
  auto add = [&](const GameObject& g) {
    if (auto* r = g.GetComponent<SpriteRenderer>(); r && g.activeInHierarchy() && g.name() != "Rim")
      lowest = std::min(lowest, r->WorldBounds().yMin);
  };
  add(o.gameObject());
  for (const GameObject* child : o.gameObject().children()) add(*child);
  return lowest;
}

class ShaftReading : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSceneForTest(engine);
    // A run in play with the light held still where the camera is: the shaft climbs past it.
    GameManagerTestAccess::SetGameState(GameState::Playing);
    GameManager::Player()->Body()->SetBodyType(RigidbodyType2D::Kinematic);
  }
  void TearDown() override { Preferences::Close(); }
  void HoldLight(float aboveCamera) { GameManager::Player()->transform().SetPosition({0, CameraY() + aboveCamera, 0}); }
  Engine engine;
};

TEST_F(ShaftReading, EveryObstacleIsHintedBeforeItComesIntoViewAndSoonEnoughToAct) {
  auto* hints = Find<ObstacleHints>();
  ASSERT_NE(hints, nullptr);
  // When each obstacle was first hinted (seconds of play).
  std::map<const BaseObstacle*, double> firstHint;
  int entered = 0;
  std::map<const BaseObstacle*, bool> wasAbove;
  for (int frame = 0; frame < 60 * 20; ++frame) {
    HoldLight(0);
    engine.Step(1.0 / 60);
    const double now = frame / 60.0;
    const float top = TopEdge();
    for (const ObstacleHint& h : hints->Hints()) {
      EXPECT_GT(Lowest(*h.obstacle), top) << "only obstacles not yet in view are hinted";
      firstHint.emplace(h.obstacle, now);
    }
    for (const BaseObstacle* o : GameManager::ObstacleManager()->UsedObstacles()) {
      const bool above = Lowest(*o) > top;
      auto it = wasAbove.find(o);
      if (it != wasAbove.end() && it->second && !above) {
        ++entered;
        ASSERT_TRUE(firstHint.count(o)) << "an obstacle came into view without a hint";
        // A person needs about 0.2 s to react and as long again to flick: the hint came at
        // least that early.
        EXPECT_GE(now - firstHint[o], 0.4);
        firstHint.erase(o);
      }
      wasAbove[o] = above;
    }
  }
  EXPECT_GE(entered, 5) << "the shaft climbed past several obstacles";
}

TEST_F(ShaftReading, TheEdgeGlowGrowsAsTheLightNearsTheDeadlyLine) {
  auto* glow = Find<EdgeGlow>();
  ASSERT_NE(glow, nullptr);
  ASSERT_TRUE(glow->_Bottom && glow->_Top);
  const float half = ScreenColliders::Size().y * 0.5f;
  auto strength = [&](const GradientRenderer& g) {
    return g.enabled() ? std::max(g.topColor.a, g.bottomColor.a) * g.size.y : 0.0f;
  };
  for (bool top : {false, true}) {
    SCOPED_TRACE(top ? "top" : "bottom");
    float previous = -1;
    // From the middle of the view to just short of the line beyond the edge.
    for (float toLine = half + 0.6f; toLine >= 0.05f; toLine -= 0.25f) {
      const float line = half + ScreenColliders::TriggerOffset;
      HoldLight(top ? line - toLine : toLine - line);
      engine.Step(1.0 / 60);
      const float s = strength(top ? *glow->_Top : *glow->_Bottom);
      EXPECT_GE(s, previous) << toLine << " from the line";
      previous = s;
      EXPECT_EQ(strength(top ? *glow->_Bottom : *glow->_Top), 0) << "the far edge stays dark";
    }
    EXPECT_GT(previous, 0.5f) << "plain to see next to the line";
  }
  // No run in play, no warning.
  GameManagerTestAccess::SetGameState(GameState::Dead);
  engine.Step(1.0 / 60);
  EXPECT_FALSE(glow->_Bottom->enabled());
}

TEST_F(ShaftReading, TheScoreFadesWhileTheLightIsBeneathItAndComesBackAfter) {
  auto* clearance = Find<HudClearance>();
  ASSERT_NE(clearance, nullptr);
  RectTransform* score = nullptr;
  CanvasGroup* group = nullptr;
  for (std::size_t i = 0; i < clearance->_Rects.size(); ++i)
    if (clearance->_Rects[i] && clearance->_Rects[i]->gameObject().name() == "Score") {
      score = clearance->_Rects[i].get();
      group = clearance->_Groups[i].get();
    }
  ASSERT_NE(score, nullptr);
  ASSERT_NE(group, nullptr);
  Camera* camera = GameManager::ViewCamera();
  // Just to the right of the score's first digit, then in the middle of the view.
  const Rect r = score->screenRect();
  const Vector3 under = camera->ScreenToWorldPoint({r.xMin + 30, (r.yMin + r.yMax) * 0.5f, 0});
  for (int i = 0; i < 30; ++i) {
    GameManager::Player()->transform().SetPosition({under.x, under.y, 0});
    engine.Step(1.0 / 60);
  }
  EXPECT_LT(group->alpha(), 0.3f) << "the band gives way to the light";
  for (int i = 0; i < 30; ++i) {
    HoldLight(0);
    engine.Step(1.0 / 60);
  }
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f) << "and is back once the light has passed";
}

TEST_F(ShaftReading, TheScreenOnlyEyeNeverSeesAnythingAboveTheTopEdge) {
  ShaftViewReader reader;
  ShaftView full, screen;
  int hidden = 0, hinted = 0;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    HoldLight(0);
    engine.Step(1.0 / 60);
    ASSERT_TRUE(reader.Read(full, false));
    ASSERT_TRUE(reader.Read(screen, true));
    const float top = screen.cameraY + screen.halfHeight;
    for (const ShapeView& s : screen.shapes) {
      if (s.fromHint) {
        ++hinted;
        // A hint tells where the row is blocked, never how far up its obstacle is.
        EXPECT_GT(s.lo.y, top + ScreenColliders::TriggerOffset);
        continue;
      }
      EXPECT_LE(s.lo.y, top) << "an object wholly above the top edge was seen";
      EXPECT_GE(s.hi.y, screen.cameraY - screen.halfHeight);
    }
    for (const ShapeView& s : full.shapes) hidden += s.lo.y > top ? 1 : 0;
  }
  EXPECT_GT(hidden, 0) << "the full eye saw objects above the top edge";
  EXPECT_GT(hinted, 0) << "the screen-only eye read the hints";
}

}  // namespace
