// Field tables: a component read from content reads back the same through its table, a copy
// carries the same fields (references pointing into the copy), and the stored content files'
// keys reach their fields.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "effects/EdgeGlow.h"
#include "effects/LightHalo.h"
#include "effects/ObstacleHints.h"
#include "effects/ShaftBackdrop.h"
#include "effects/ShaftEffects.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "level/BouncyObstacle.h"
#include "level/Collectable.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/RectangleObstacle.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Preferences.h"
#include "player/ProjectileGuide.h"
#include "powerups/GravityModPowerUp.h"
#include "powerups/PowerUpIndicatorRow.h"
#include "powerups/PowerUpUI.h"
#include "powerups/ScoreModPowerUp.h"
#include "scene/FieldJson.h"
#include "scene/GameScene.h"
#include "scene/ShaftScene.h"
#include "ui/HudClearance.h"

namespace {
using nlohmann::json;

/// Every field of `inspected` that `content` names has the value the content gives.
void ExpectReadsBack(const json& content, const json& inspected) {
  for (auto& [key, value] : content.items()) {
    if (!inspected.contains(key)) continue;
    if (value.is_number())
      EXPECT_FLOAT_EQ(inspected[key].get<float>(), value.get<float>()) << key;
    else if (value.is_array() && !value.empty() && value[0].is_number()) {
      // A colour may leave out its alpha (1).
      const bool opaque = value.size() == 3 && inspected[key].size() == 4;
      ASSERT_TRUE(inspected[key].size() == value.size() || opaque) << key;
      for (std::size_t i = 0; i < value.size(); ++i)
        EXPECT_FLOAT_EQ(inspected[key][i].get<float>(), value[i].get<float>()) << key << "[" << i << "]";
      if (opaque) EXPECT_FLOAT_EQ(inspected[key][3].get<float>(), 1) << key;
    } else
      EXPECT_EQ(inspected[key], value) << key;
  }
}

struct RoundTrip {
  const char* name;
  /// Adds the component to the object, loads it from the content, returns its inspection.
  std::function<json(GameObject&, const json&)> load;
  /// The inspection of the same kind of component on another object.
  std::function<json(GameObject&)> inspect;
  json content;
};

template <typename C>
RoundTrip Case(const char* name, json content) {
  return {name,
          [](GameObject& o, const json& j) {
            C& c = o.AddComponent<C>();
            FieldJson::Load(j, c);
            return FieldJson::Inspect(c);
          },
          [](GameObject& o) { return FieldJson::Inspect(*o.GetComponent<C>()); }, std::move(content)};
}

class FieldTableRoundTrip : public ::testing::TestWithParam<RoundTrip> {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
};

TEST_P(FieldTableRoundTrip, ContentReadsBackAndACopyHasTheSameFields) {
  const RoundTrip& c = GetParam();
  GameObject& o = scene.CreateObject("original");
  const json inspected = c.load(o, c.content);
  ExpectReadsBack(c.content, inspected);
  for (auto& [key, value] : c.content.items())
    EXPECT_TRUE(inspected.contains(key)) << key << " is not a field of the table";
  GameObject& copy = o.Clone();
  EXPECT_EQ(c.inspect(copy), inspected);
}

INSTANTIATE_TEST_SUITE_P(
    Shaft, FieldTableRoundTrip,
    ::testing::Values(Case<RectangleObstacle>("Bar", {{"allowLeft", false},
                                                      {"allowCenter", true},
                                                      {"allowRight", true},
                                                      {"minSize", {0.3, 0.035}},
                                                      {"maxSize", {0.7, 0.06}}}),
                      Case<BouncyObstacle>("Bouncy", {{"minSize", 0.14},
                                                      {"maxSize", 0.24},
                                                      {"bouncingRate", 3},
                                                      {"minPosition", -1.6},
                                                      {"maxPosition", 1.6},
                                                      {"moveSpeed", 0.75},
                                                      {"animate", true}}),
                      Case<ObstacleManager>("Manager", {{"maximumObjects", 9}, {"powerUpDelay", 4.5}}),
                      Case<Collectable>("Coin", {{"clip", "coin"}}),
                      Case<GravityModPowerUp>("Gravity", {{"gravity", {0, 4.5}},
                                                          {"duration", 8},
                                                          {"volume", 0.4},
                                                          {"clip", "powerup"},
                                                          {"endClip", "powerup_end"},
                                                          {"info", "Gravity for {0} s"}}),
                      Case<ScoreModPowerUp>("Score",
                                            {{"upwardsMultiplier", 2}, {"downwardsMultiplier", 0.5}, {"duration", 6}}),
                      Case<PowerUpIndicatorRow>("IndicatorRow", {{"spacing", 32}})),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldTable, MissingMistypedAndOutOfRangeValuesKeepDefaultsOrAreHeld) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("manager");
  auto& manager = o.AddComponent<ObstacleManager>();
  FieldJson::Load(json{{"maximumObjects", 99}, {"powerUpDelay", 0.5}}, manager);
  EXPECT_EQ(manager.MaximumObjects, 20);
  EXPECT_FLOAT_EQ(manager._PowerUpDelay, 2);
  auto& bouncy = o.AddComponent<BouncyObstacle>();
  const float rate = bouncy._BouncingRate;
  FieldJson::Load(json{{"bouncingRate", "fast"}, {"animate", 1}, {"minSize", 0.2}}, bouncy);
  EXPECT_FLOAT_EQ(bouncy._BouncingRate, rate);
  EXPECT_FALSE(bouncy._Animate) << "a number is not a flag";
  EXPECT_FLOAT_EQ(bouncy._MinSize, 0.2f);
  auto& coin = o.AddComponent<Collectable>();
  FieldJson::Load(json::object(), coin);
  ASSERT_TRUE(coin._FoundClip);
  EXPECT_EQ(coin._FoundClip->name, "coin") << "a sound's default is the name it is loaded by";
}

TEST(FieldTable, ACopiedWallsPiecesAreTheCopysOwnAndInspectByName) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& o = scene.CreateObject("Wall");
  auto& wall = o.AddComponent<HoleObstacle>();
  GameObject& left = scene.CreateObject("Left", &o);
  GameObject& right = scene.CreateObject("Right", &o);
  wall.Left = &left.AddComponent<ObstaclePart>();
  wall.Right = &right.AddComponent<ObstaclePart>();
  FieldJson::Load(json{{"minSize", {0.3, 0.03}}}, wall);
  const json inspected = FieldJson::Inspect(wall);
  EXPECT_EQ(inspected["left"], "Left");
  EXPECT_EQ(inspected["right"], "Right");
  GameObject& copy = o.Clone();
  auto* copied = copy.GetComponent<HoleObstacle>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(FieldJson::Inspect(*copied), inspected);
  EXPECT_EQ(&copied->Left->gameObject(), copy.children()[0]);
  EXPECT_EQ(&copied->Right->gameObject(), copy.children()[1]);
}

TEST(FieldTable, TheStoredObstacleAndPowerUpFilesReachTheirFields) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& camera = scene.CreateObject("Camera");
  GameObject& indicators = scene.CreateObject("Indicators");
  scene.BeginLoading();
  ShaftScene made = BuildShaftScene(camera, 8, indicators, ShaftContentFolder());
  scene.FinishLoading();

  std::ifstream obstaclesFile(ShaftContentFolder() + "/obstacles.json");
  const json obstacles = json::parse(obstaclesFile);
  ExpectReadsBack(obstacles, FieldJson::Inspect(*made.manager));
  ExpectReadsBack(obstacles["coin"], FieldJson::Inspect(*made.coinTemplate));
  const auto& definitions = made.manager->ObstacleDefinitions;
  ASSERT_EQ(definitions.size(), obstacles["definitions"].size());
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    SCOPED_TRACE(obstacles["definitions"][i]["name"].get<std::string>());
    const BaseObstacle* obstacle = definitions[i].Obstacle;
    json inspected;
    if (auto* bar = dynamic_cast<const RectangleObstacle*>(obstacle)) inspected = FieldJson::Inspect(*bar);
    if (auto* wall = dynamic_cast<const HoleObstacle*>(obstacle)) inspected = FieldJson::Inspect(*wall);
    if (auto* body = dynamic_cast<const BouncyObstacle*>(obstacle)) inspected = FieldJson::Inspect(*body);
    ASSERT_FALSE(inspected.is_null());
    ExpectReadsBack(obstacles["definitions"][i], inspected);
  }

  std::ifstream powerUpsFile(ShaftContentFolder() + "/powerups.json");
  const json powerUps = json::parse(powerUpsFile);
  ASSERT_EQ(made.powerUps.size(), powerUps["powerUps"].size());
  for (std::size_t i = 0; i < made.powerUps.size(); ++i) {
    const json& content = powerUps["powerUps"][i];
    SCOPED_TRACE(content.value("name", ""));
    json inspected = FieldJson::Inspect(*made.powerUps[i]);
    if (auto* g = dynamic_cast<const GravityModPowerUp*>(made.powerUps[i])) inspected = FieldJson::Inspect(*g);
    if (auto* s = dynamic_cast<const ScoreModPowerUp*>(made.powerUps[i])) inspected = FieldJson::Inspect(*s);
    ExpectReadsBack(content, inspected);
  }
}

/// The only component of class C in the scene.
template <typename C>
const C& Only(Scene& scene) {
  const C* found = nullptr;
  for (Component* c : scene.components())
    if (auto* t = dynamic_cast<const C*>(c)) {
      EXPECT_EQ(found, nullptr) << "more than one";
      found = t;
    }
  if (!found) throw std::runtime_error("missing component");
  return *found;
}

TEST(FieldTable, TheStoredGameFileReachesItsFields) {
  Preferences::Close();
  Engine engine;
  SceneOptions options;
  options.contentFolder = ShaftContentFolder();
  options.openPreferences = false;
  BuildGameScene(engine, options);
  Scene& scene = engine.scene();
  std::ifstream file(ShaftContentFolder() + "/game.json");
  const json game = json::parse(file);
  ExpectReadsBack(game["gameManager"], FieldJson::Inspect(Only<GameManager>(scene)));
  ExpectReadsBack(game["guide"], FieldJson::Inspect(Only<ProjectileGuide>(scene)));
  ExpectReadsBack(game["effects"], FieldJson::Inspect(Only<LightHalo>(scene)));
  ExpectReadsBack(game["effects"], FieldJson::Inspect(Only<ShaftEffects>(scene)));
  ExpectReadsBack(game["backdrop"], FieldJson::Inspect(Only<ShaftBackdrop>(scene)));
  for (const char* section : {"hints", "edgeGlow", "hud"})
    if (game.contains(section)) {
      SCOPED_TRACE(section);
      if (std::string(section) == "hints")
        ExpectReadsBack(game[section], FieldJson::Inspect(Only<ObstacleHints>(scene)));
      if (std::string(section) == "edgeGlow") ExpectReadsBack(game[section], FieldJson::Inspect(Only<EdgeGlow>(scene)));
      if (std::string(section) == "hud") ExpectReadsBack(game[section], FieldJson::Inspect(Only<HudClearance>(scene)));
    }
  const json inspected = FieldJson::Inspect(Only<GameManager>(scene));
  EXPECT_EQ(inspected["player"], "Player") << inspected.dump();
}

}  // namespace
