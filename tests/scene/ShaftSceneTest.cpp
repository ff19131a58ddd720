#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/NumberText.h"
#include "effects/BobbingGlow.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/PlayerPalette.h"
#include "level/BouncyObstacle.h"
#include "level/Collectable.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/RectangleObstacle.h"
#include "level/ScreenColliders.h"
#include "platform/AppServices.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "platform/ui/Image.h"
#include "player/Player.h"
#include "powerups/GravityModPowerUp.h"
#include "powerups/PowerUpUI.h"
#include "powerups/ScoreModPowerUp.h"
#include "powerups/StaminaModPowerUp.h"
#include "scene/GameScene.h"
#include "scene/ShaftScene.h"
#include "support/GameManagerTestAccess.h"

namespace {

using Access = GameManagerTestAccess;

class AuthoredShaft : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::Close();
    GlobalRandom::Seed(1234);
    SceneOptions options;
    options.openPreferences = false;
    options.seed = 77;
    BuildGameScene(engine, options);
    engine.Step(0.02);
    manager = GameManager::ObstacleManager();
  }
  void TearDown() override { Preferences::Close(); }
  std::string Kind(const BaseObstacle* o) const {
    if (auto* bar = dynamic_cast<const RectangleObstacle*>(o))
      return bar->AllowCenter                    ? "centred bar"
             : bar->AllowLeft && bar->AllowRight ? "edge bar"
             : bar->AllowRight                   ? "right bar"
                                                 : "left bar";
    if (dynamic_cast<const HoleObstacle*>(o)) return "wall";
    if (auto* body = dynamic_cast<const BouncyObstacle*>(o)) return body->_Animate ? "sliding body" : "pulsing body";
    return "?";
  }
  Engine engine;
  ObstacleManager* manager = nullptr;
};

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST_F(AuthoredShaft, KindsEnterStageByStage) {
  ASSERT_NE(manager, nullptr);
  // One kind at stage 1: while the shaft holds more than MaximumObjects nothing is replaced, and
  // only replacements bring coins and power-ups, so a second stage-1 kind would keep them out of
  // the first part of every run. The bodies come next: bodies that throw the light back are a
  // hazard of every stage rather than a wall at one, and the sliding ones come before the speed
  // does, so a player meets them while there is time to read them; walls with a gap come last.
  const std::pair<std::string, int> expected[] = {
      {"edge bar", 1}, {"centred bar", 4}, {"wall", 5}, {"pulsing body", 2}, {"sliding body", 3}};
  ASSERT_EQ(manager->ObstacleDefinitions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ObstacleDefinition& d = manager->ObstacleDefinitions[i];
    EXPECT_EQ(Kind(d.Obstacle), expected[i].first);
    EXPECT_EQ(d.ScoreStage, expected[i].second);
    EXPECT_FALSE(d.Obstacle->gameObject().activeSelf()) << "templates never play";
    EXPECT_EQ(d.Instances().size(), static_cast<std::size_t>(manager->MaximumObjects));
  }
  // A fresh shaft holds exactly MaximumObjects, so the very first obstacle to leave is replaced.
  EXPECT_EQ(manager->UsedObstacles().size(), static_cast<std::size_t>(manager->MaximumObjects));
  EXPECT_GE(manager->MaximumObjects, 5);
  EXPECT_LE(manager->MaximumObjects, 20);
  EXPECT_EQ(manager->UnusedCollectables().size(), 10u);
}

TEST_F(AuthoredShaft, ObstaclesAreSolidBouncyBodiesBounceAndPickupsAreTriggers) {
  const int light = GameManager::Player()->gameObject().layer();
  for (int layer : {ScreenColliders::DeathColliderLayer, ShaftLayers::Obstacles, ShaftLayers::Pickups})
    EXPECT_TRUE(Physics2D::GetLayerCollision(layer, light)) << layer;
  for (const ObstacleDefinition& d : manager->ObstacleDefinitions) {
    BaseObstacle* o = d.Instances().front();
    std::vector<Collider2D*> colliders;
    o->gameObject().GetComponents(colliders);
    for (GameObject* child : o->gameObject().children()) child->GetComponents(colliders);
    ASSERT_FALSE(colliders.empty()) << Kind(o);
    for (Collider2D* c : colliders) {
      EXPECT_FALSE(c->isTrigger()) << Kind(o);
      EXPECT_EQ(c->gameObject().layer(), ShaftLayers::Obstacles);
      EXPECT_EQ(c->gameObject().GetComponent<Rigidbody2D>(), nullptr) << "static, following the transform";
      if (dynamic_cast<BouncyObstacle*>(o)) {
        EXPECT_GT(c->bounciness(), 0.5f) << Kind(o);
      }
    }
  }
  Collectable* coin = manager->UnusedCollectables().front();
  EXPECT_TRUE(coin->GetComponent<CircleCollider2D>()->isTrigger());
  EXPECT_EQ(coin->gameObject().layer(), ShaftLayers::Pickups);
  for (BasePowerUp* p : manager->PowerUps()) {
    EXPECT_TRUE(p->GetComponent<CircleCollider2D>()->isTrigger());
    EXPECT_EQ(p->gameObject().layer(), ShaftLayers::Pickups);
  }
}

TEST_F(AuthoredShaft, TheLightStandsOutAgainstObstaclesAndCoinsHaveTheirOwnColour) {
  const Color light = GameManager::PlayerPalette()->SpriteColor();
  std::set<std::tuple<float, float, float>> colours;
  for (const ObstacleDefinition& d : manager->ObstacleDefinitions) {
    GameObject& o = d.Instances().front()->gameObject();
    SpriteRenderer* sprite = o.GetComponent<SpriteRenderer>();
    if (!sprite) sprite = o.children().front()->GetComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_GT(Luminance(light), 2 * Luminance(sprite->color)) << o.name();
    colours.insert({sprite->color.r, sprite->color.g, sprite->color.b});
  }
  EXPECT_GE(colours.size(), 3u);  // the kinds are told apart by colour too
  const Color coin = manager->UnusedCollectables().front()->GetComponent<SpriteRenderer>()->color;
  EXPECT_EQ(colours.count({coin.r, coin.g, coin.b}), 0u);
}

TEST_F(AuthoredShaft, OnePowerUpOfEachKindWithItsOwnIndicator) {
  std::map<std::string, BasePowerUp*> kinds;
  for (BasePowerUp* p : manager->PowerUps()) {
    if (dynamic_cast<GravityModPowerUp*>(p)) kinds["gravity"] = p;
    if (dynamic_cast<ScoreModPowerUp*>(p)) kinds["score"] = p;
    if (dynamic_cast<StaminaModPowerUp*>(p)) kinds["stamina"] = p;
  }
  ASSERT_EQ(kinds.size(), 3u);
  auto* gravity = static_cast<GravityModPowerUp*>(kinds["gravity"]);
  EXPECT_EQ(gravity->_Gravity.x, 0);
  EXPECT_GT(gravity->_Gravity.y, GravityModPowerUp::Gravity.y);  // lower than normal
  EXPECT_LT(gravity->_Gravity.y, 0);
  auto* score = static_cast<ScoreModPowerUp*>(kinds["score"]);
  EXPECT_EQ(score->UpwardsMultiplier, 1.5f);
  EXPECT_EQ(score->DownwardsMultiplier, 0.0f);

  std::set<PowerUpUI*> indicators;
  const std::map<std::string, std::string> icons = {
      {"gravity", "icon_gravity"}, {"score", "icon_score"}, {"stamina", "icon_stamina"}};
  for (auto& [kind, p] : kinds) {
    SCOPED_TRACE(kind);
    EXPECT_GE(p->_Duration, 5);
    EXPECT_LE(p->_Duration, 20);
    EXPECT_FALSE(p->gameObject().activeSelf());
    ASSERT_NE(p->UI(), nullptr);
    EXPECT_TRUE(indicators.insert(p->UI()).second);
    EXPECT_FALSE(p->UI()->gameObject().activeSelf());
    EXPECT_EQ(p->UI()->ProgressImage()->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(p->UI()->ProgressImage()->sprite->name, "ring");
    ASSERT_NE(p->UI()->Icon(), nullptr);
    EXPECT_EQ(p->UI()->Icon()->sprite->name, icons.at(kind));
    // The pickup, its glow, its HUD ring and its icon (also borrowed by the spawn menu's tip)
    // share the pickup's colour; the icon's colour is in its pixels, as its fades go to white.
    const Color own = p->GetComponent<SpriteRenderer>()->color;
    const Color ring = p->UI()->ProgressImage()->color();
    EXPECT_FLOAT_EQ(ring.r, own.r);
    EXPECT_FLOAT_EQ(ring.g, own.g);
    EXPECT_FLOAT_EQ(ring.b, own.b);
    const auto& px = p->UI()->Icon()->sprite->Pixels();
    std::size_t opaque = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
      if (px[i + 3] < 255) continue;
      ++opaque;
      EXPECT_NEAR(px[i], own.r * 255, 1.0);
      EXPECT_NEAR(px[i + 1], own.g * 255, 1.0);
      EXPECT_NEAR(px[i + 2], own.b * 255, 1.0);
    }
    EXPECT_GT(opaque, 100u);
    GameObject* glow = p->gameObject().FindChild(p->gameObject().name() + " Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_NE(glow->GetComponent<BobbingGlow>(), nullptr);
    EXPECT_FLOAT_EQ(glow->GetComponent<SpriteRenderer>()->color.g, own.g);
    const std::string info = p->Info();
    EXPECT_NE(info.find(FormatGeneral(p->_Duration) + " seconds"), std::string::npos) << info;
    EXPECT_EQ(info.find('{'), std::string::npos) << info;
  }
}

TEST_F(AuthoredShaft, BarsStopTheLightAndBouncyBodiesThrowItBack) {
  struct Case {
    std::size_t definition;
    bool bounces;
  };
  const Case cases[] = {{0, false}, {3, true}};
  Player& player = *GameManager::Player();
  GameManager::Instance()->SetEnabled(false);  // the camera stays put
  for (const Case& c : cases) {
    SCOPED_TRACE(Kind(manager->ObstacleDefinitions[c.definition].Obstacle));
    BaseObstacle& o = *manager->ObstacleDefinitions[c.definition].Instances().front();
    o.SetIsUsed(true);
    o.StopAllRoutines();  // no pulse: a fixed body
    o.transform().SetLocalScale({c.bounces ? 1.5f : 5.0f, c.bounces ? 1.5f : 0.5f, 1});
    o.transform().SetPositionAndRotation({0, 2, 0}, 0);
    player.transform().SetPosition({0, -1, 0});
    player.Body()->SetBodyType(RigidbodyType2D::Dynamic);
    player.Body()->SetVelocity({0, 6});
    float lowestVy = 0, highest = -10;
    for (int frame = 0; frame < 60; ++frame) {
      engine.Step(1.0 / 60);
      lowestVy = std::min(lowestVy, player.Body()->velocity().y);
      highest = std::max(highest, player.transform().position().y);
    }
    EXPECT_LT(highest, 2) << "the light never passes through";
    if (c.bounces) {
      EXPECT_LT(lowestVy, -3) << "thrown back with most of its speed";
    }
    o.SetIsUsed(false);
    player.Body()->SetBodyType(RigidbodyType2D::Kinematic);
  }
}

// A bot keeps kicking the light upward; the camera climbs; the score is pushed through the
// stages. The shaft must stay full above the view, recycle without making objects, bring every
// kind in, and each run must end at the frame.
TEST_F(AuthoredShaft, BotRunsClimbAnEndlessVariedShaft) {
  Player& player = *GameManager::Player();
  GameObject& camera = GameManager::Instance()->gameObject();
  const std::size_t objects = engine.scene().objects().size();
  std::set<std::string> kindsSeen;
  int coinsTaken = 0;
  std::set<BasePowerUp*> powerUpsPlaced;
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    GameManager::StartPlaying();
    player.Body()->SetBodyType(RigidbodyType2D::Dynamic);
    const int coinsBefore = GameManager::Coins();
    int frames = 0;
    for (; frames < 60 * 100 && GameManager::GameState() == GameState::Playing; ++frames) {
      engine.Step(1.0 / 60);
      const float cameraY = camera.transform().position().y;
      // Stages 2 to 5 come in every 8 s.
      const int stage = std::min(5, 1 + frames / 480);
      if (stage > GameManager::ScoreStage()) Access::SetScore(200.0f * GameManager::ScoreStage() + 1);
      Rigidbody2D& body = *player.Body();
      // Falling below the middle of the view: a kick whose apex is 2 units above the middle of
      // the view as it will be by then (the camera climbs on meanwhile).
      const float y = player.transform().position().y;
      if (body.velocity().y <= 0 && y < cameraY) {
        const float g = -Physics2D::gravity().y * body.gravityScale();
        const float climb = GameManager::CameraMovementSpeed();
        const float rise = std::max(0.0f, cameraY + 2 - y);
        body.SetVelocity({GlobalRandom::Range(-2.0f, 2.0f), climb + std::sqrt(climb * climb + 2 * g * rise)});
      }
      // For the first 40 s a light stuck under an obstacle is helped up; then it is on its own.
      if (frames < 60 * 40 && y < cameraY - 3.5f) player.transform().SetPosition({0, cameraY - 1, 0});
      // The next obstacle always goes above the view: nothing pops in.
      ASSERT_GT(ObstacleManager::NextY(), cameraY + ScreenColliders::Size().y / 2) << "frame " << frames;
      for (BaseObstacle* o : manager->UsedObstacles()) kindsSeen.insert(Kind(o));
      for (BasePowerUp* p : manager->PowerUps())
        if (p->IsSpawned()) powerUpsPlaced.insert(p);
    }
    EXPECT_EQ(GameManager::GameState(), GameState::Dead) << "a run ends";
    // ... at the frame: beyond the top or the bottom edge of the view.
    const float offset = player.transform().position().y - camera.transform().position().y;
    EXPECT_GT(std::fabs(offset), ScreenColliders::Size().y / 2) << offset;
    EXPECT_GT(frames, 60 * 10);
    EXPECT_EQ(manager->UsedObstacles().size(), static_cast<std::size_t>(manager->MaximumObjects + 1));
    coinsTaken += GameManager::Coins() - coinsBefore;
    EXPECT_EQ(engine.scene().objects().size(), objects);
    GameManager::Restart();
    engine.Step(1.0 / 60);
  }
  EXPECT_EQ(kindsSeen.size(), 5u);
  EXPECT_GE(powerUpsPlaced.size(), 2u);
  EXPECT_GT(coinsTaken, 0);
}

TEST(ShaftContent, ConfiguredCountsAndDelaysAreHeldToTheirRanges) {
  namespace fs = std::filesystem;
  struct Case {
    int maximumObjects;
    double powerUpDelay;
    int keptObjects;
    float keptDelay;
  };
  const Case cases[] = {{100, 1, 20, 2}, {1, 60, 5, 30}, {-3, -1, 5, 2}, {12, 9.5, 12, 9.5f}};
  const fs::path folder = fs::temp_directory_path() / ("flarewisp-shaft-ranges-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximumObjects);
    fs::remove_all(folder);
    fs::copy(ShaftContentFolder(), folder, fs::copy_options::recursive);
    std::ifstream in(folder / "obstacles.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    in.close();
    doc["maximumObjects"] = c.maximumObjects;
    doc["powerUpDelay"] = c.powerUpDelay;
    std::ofstream(folder / "obstacles.json") << doc.dump();

    Preferences::Close();
    Engine engine;
    SceneOptions options;
    options.openPreferences = false;
    options.seed = 5;
    options.contentFolder = folder.string();
    BuildGameScene(engine, options);
    engine.Step(0.02);
    ObstacleManager* manager = GameManager::ObstacleManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->MaximumObjects, c.keptObjects);
    EXPECT_FLOAT_EQ(manager->_PowerUpDelay, c.keptDelay);
  }
  Preferences::Close();
  fs::remove_all(folder);
}

TEST(ShaftContent, AMissingOrBrokenFileIsLoggedAndLeavesTheShaftWithoutWhatItDescribes) {
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    const char* text;  ///< null: the file is missing
    const char* logged;
  };
  const Case cases[] = {{"obstacles.json", nullptr, "Content not found: "},
                        {"obstacles.json", "[1, 2]", "Content is not a JSON object: "},
                        {"powerups.json", "{\"powerUps\": [", "Content is not a JSON object: "}};
  const fs::path folder = fs::temp_directory_path() / ("flarewisp-shaft-missing-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.text ? c.text : " missing"));
    fs::remove_all(folder);
    fs::copy(ShaftContentFolder(), folder, fs::copy_options::recursive);
    fs::remove(folder / c.file);
    if (c.text) std::ofstream(folder / c.file) << c.text;
    std::vector<std::string> lines;
    AppServices::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
    Preferences::Close();
    Engine engine;
    SceneOptions options;
    options.openPreferences = false;
    options.contentFolder = folder.string();
    BuildGameScene(engine, options);
    engine.Step(0.02);
    AppServices::SetLogSink({});
    const std::string expected = c.logged + (folder / c.file).string();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    ObstacleManager* manager = GameManager::ObstacleManager();
    ASSERT_NE(manager, nullptr);
    const bool obstacles = std::string(c.file) == "obstacles.json";
    EXPECT_EQ(manager->ObstacleDefinitions.empty(), obstacles);
    EXPECT_EQ(manager->Collectable == nullptr, obstacles) << "no coin without the obstacles' file";
    EXPECT_EQ(manager->PowerUps().empty(), !obstacles);
  }
  Preferences::Close();
  fs::remove_all(folder);
}

}  // namespace
