#include "scene/ShaftScene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/Color.h"
#include "core/MathUtil.h"
#include "core/Vector.h"
#include "effects/BobbingGlow.h"
#include "effects/SpringyRim.h"
#include "level/BouncyObstacle.h"
#include "level/Collectable.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/RectangleObstacle.h"
#include "level/ScreenColliders.h"
#include "platform/AppServices.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/InstallLayout.h"
#include "platform/Physics2D.h"
#include "platform/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"
#include "powerups/GravityModPowerUp.h"
#include "powerups/PowerUpIndicatorRow.h"
#include "powerups/PowerUpUI.h"
#include "powerups/ScoreModPowerUp.h"
#include "powerups/StaminaModPowerUp.h"
#include "scene/ContentJson.h"
#include "scene/FieldJson.h"

using nlohmann::json;

namespace {

// Reads a whole JSON file; null (after a log line) when it is missing or malformed.
json ReadContent(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    AppServices::Log("Shaft content not found: " + path);
    return nullptr;
  }
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    AppServices::Log("Shaft content is not a JSON object: " + path);
    return nullptr;
  }
  return doc;
}

// Missing or mistyped fields keep the class default passed in.
using ContentJson::Flag;
using ContentJson::Integer;
using ContentJson::Number;
std::string Word(const json& j, const char* key, const std::string& fallback) {
  return ContentJson::Text(j, key, fallback);
}
bool NumbersAt(const json& j, const char* key, std::size_t count) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != count) return false;
  for (const json& v : *it)
    if (!v.is_number()) return false;
  return true;
}
Vector2 Pair(const json& j, const char* key, Vector2 fallback) {
  if (!NumbersAt(j, key, 2)) return fallback;
  const json& v = j[key];
  return {v[0].get<float>(), v[1].get<float>()};
}
Color Colour(const json& j, const char* key, Color fallback) {
  if (!NumbersAt(j, key, 4)) return fallback;
  const json& v = j[key];
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

// A drawn, solid (or trigger) piece: sprite of the content's look, collider on `layer`.
template <typename ColliderT>
ColliderT& Dress(GameObject& o, const json& look, const char* defaultSprite, int layer) {
  auto& sprite = o.AddComponent<SpriteRenderer>();
  if (!look.contains("sprite")) sprite.sprite = ContentLibrary::Sprite(defaultSprite);  // each kind's own
  FieldJson::Load(look, sprite);
  o.SetLayer(layer);
  auto& collider = o.AddComponent<ColliderT>();
  FieldJson::Load(look, collider);
  return collider;
}

BaseObstacle* MakeBar(Scene& scene, const json& d) {
  GameObject& o = scene.CreateObject(Word(d, "name", "Bar"));
  Dress<BoxCollider2D>(o, d, "rounded_bar", ShaftLayers::Obstacles);
  auto& bar = o.AddComponent<RectangleObstacle>();
  bar.AllowLeft = Flag(d, "allowLeft", bar.AllowLeft);
  bar.AllowCenter = Flag(d, "allowCenter", bar.AllowCenter);
  bar.AllowRight = Flag(d, "allowRight", bar.AllowRight);
  bar.MinSize = Pair(d, "minSize", bar.MinSize);
  bar.MaxSize = Pair(d, "maxSize", bar.MaxSize);
  return &bar;
}

BaseObstacle* MakeWall(Scene& scene, const json& d) {
  GameObject& o = scene.CreateObject(Word(d, "name", "Wall"));
  auto& wall = o.AddComponent<HoleObstacle>();
  for (const char* side : {"Left", "Right"}) {
    GameObject& piece = scene.CreateObject(side, &o);
    Dress<BoxCollider2D>(piece, d, "rounded_bar", ShaftLayers::Obstacles);
    auto& part = piece.AddComponent<ObstaclePart>();
    (side[0] == 'L' ? wall.Left : wall.Right) = &part;
  }
  wall.MinSize = Pair(d, "minSize", wall.MinSize);
  wall.MaxSize = Pair(d, "maxSize", wall.MaxSize);
  return &wall;
}

BaseObstacle* MakeBouncy(Scene& scene, const json& d) {
  GameObject& o = scene.CreateObject(Word(d, "name", "Bouncy"));
  Dress<CircleCollider2D>(o, d, "dot", ShaftLayers::Obstacles);
  auto& body = o.AddComponent<BouncyObstacle>();
  FieldJson::Load(d, body);
  // A bright rim that gives where the light strikes: it bounces, it does not kill.
  GameObject& rim = scene.CreateObject("Rim", &o);
  auto& rimSprite = rim.AddComponent<SpriteRenderer>();
  rimSprite.sprite = ContentLibrary::Sprite("ring");
  rimSprite.color = Colour(d, "rimColor", Color::White());
  rimSprite.sortingOrder = Integer(d, "sortingOrder", 0) + 1;
  auto& springy = o.AddComponent<SpringyRim>();
  FieldJson::Load(d, springy);
  springy._Rim = &rimSprite;
  return &body;
}

void BuildObstacles(Scene& scene, ObstacleManager& manager, ShaftScene& made, const json& doc) {
  FieldJson::Load(doc, manager);

  const json coinLook = doc.value("coin", json::object());
  GameObject& coin = scene.CreateObject(Word(coinLook, "name", "Coin"));
  Dress<CircleCollider2D>(coin, coinLook, "icon_coin", ShaftLayers::Pickups).SetTrigger(true);
  const float diameter = Number(coinLook, "diameter", 0.5f);
  coin.transform().SetLocalScale({diameter, diameter, 1});
  auto& collectable = coin.AddComponent<Collectable>();
  FieldJson::Load(coinLook, collectable);
  coin.SetActive(false);  // the pool's copies start hidden, like every pooled coin
  manager.Collectable = &collectable;
  made.coinTemplate = &collectable;

  const json definitions = doc.value("definitions", json::array());
  for (const json& d : definitions) {
    if (!d.is_object()) continue;
    const std::string kind = Word(d, "kind", "");
    BaseObstacle* obstacle = kind == "bar"      ? MakeBar(scene, d)
                             : kind == "wall"   ? MakeWall(scene, d)
                             : kind == "bouncy" ? MakeBouncy(scene, d)
                                                : nullptr;
    if (!obstacle) {
      AppServices::Log("Shaft content: unknown obstacle kind \"" + kind + "\"");
      continue;
    }
    // Templates never play themselves; the pool's copies are placed instead.
    obstacle->gameObject().SetActive(false);
    manager.ObstacleDefinitions.emplace_back(obstacle, Integer(d, "scoreStage", 1));
  }
}

// A copy of a white picture in one colour. The indicator's icon fades between transparent and
// white, and the spawn menu borrows its picture, so the colour lives in the pixels.
SpriteRef TintedCopy(const SpriteRef& white, Color tint) {
  if (!white) return white;
  auto s = std::make_shared<Sprite>(*white);
  s->rendererTag = 0;
  // Drawn when first shown, as the white one is.
  s->MakePixelsOnFirstUse([white, tint] {
    std::vector<unsigned char> rgba = white->Pixels();
    const float c[3] = {tint.r, tint.g, tint.b};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      for (int k = 0; k < 3; ++k)
        rgba[i + k] = static_cast<unsigned char>(std::lround(rgba[i + k] * std::clamp(c[k], 0.0f, 1.0f)));
    return rgba;
  });
  return s;
}

// The pickup's soft glow in its colour, bobbing under it.
void AddGlow(GameObject& pickup, Color color, float size) {
  GameObject& glow = pickup.scene().CreateObject(pickup.name() + " Glow", &pickup);
  glow.transform().SetLocalScale({size, size, 1});
  auto& sprite = glow.AddComponent<SpriteRenderer>();
  sprite.sprite = ContentLibrary::Sprite("glow_disc");
  sprite.color = {color.r, color.g, color.b, 0.55f};
  sprite.sortingOrder = -1;
  glow.AddComponent<BobbingGlow>();
}

PowerUpUI& MakeIndicator(GameObject& container, const json& style, const std::string& icon, const std::string& name,
                         Color color) {
  const float size = Number(style, "size", 130);
  const float iconSize = Number(style, "iconSize", 80);
  GameObject& o = Ui::CreateElement(name + " Indicator", &container);
  auto& rect = *o.GetComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = {0, 0.5f};
  rect.sizeDelta = {size, size};
  auto& ring = o.AddComponent<Image>();
  ring.sprite = ContentLibrary::Sprite(Word(style, "ring", "ring"));
  // The ring in the power-up's own colour (its alpha from the style).
  const Color ringStyle = Colour(style, "ringColor", Color::White());
  ring.SetColor({color.r, color.g, color.b, ringStyle.a});
  ring.fillMethod = FillMethod::Radial360;
  ring.fillOrigin = static_cast<int>(Origin360::Top);
  ring.raycastTarget = false;
  GameObject& iconObject = Ui::CreateElement("Icon", &o);
  iconObject.GetComponent<RectTransform>()->sizeDelta = {iconSize, iconSize};
  auto& image = iconObject.AddComponent<Image>();
  image.sprite = TintedCopy(ContentLibrary::Sprite(icon), color);
  image.preserveAspect = true;
  image.raycastTarget = false;
  return o.AddComponent<PowerUpUI>();
}

void BuildPowerUps(Scene& scene, ObstacleManager& manager, GameObject& container, ShaftScene& made, const json& doc) {
  const json style = doc.value("indicator", json::object());
  // The indicators line up in pick-up order.
  auto* row = container.GetComponent<PowerUpIndicatorRow>();
  if (!row) row = &container.AddComponent<PowerUpIndicatorRow>();
  FieldJson::Load(style, *row);
  const json list = doc.value("powerUps", json::array());
  for (const json& p : list) {
    if (!p.is_object()) continue;
    const std::string kind = Word(p, "kind", "");
    const std::string name = Word(p, "name", kind);
    GameObject& o = scene.CreateObject(name);
    const float diameter = Number(p, "diameter", 0.7f);
    o.transform().SetLocalScale({diameter, diameter, 1});  // the pulse's base size
    Dress<CircleCollider2D>(o, p, "glow_disc", ShaftLayers::Pickups).SetTrigger(true);
    BasePowerUp* powerUp = nullptr;
    if (kind == "gravity") {
      auto& gravity = o.AddComponent<GravityModPowerUp>();
      FieldJson::Load(p, gravity);
      powerUp = &gravity;
    } else if (kind == "score") {
      auto& score = o.AddComponent<ScoreModPowerUp>();
      FieldJson::Load(p, score);
      powerUp = &score;
    } else if (kind == "stamina") {
      powerUp = &o.AddComponent<StaminaModPowerUp>();
      FieldJson::Load(p, *powerUp);
    } else {
      AppServices::Log("Shaft content: unknown power-up kind \"" + kind + "\"");
      continue;
    }
    const Color color = Colour(p, "color", Color::White());
    powerUp->_UI = &MakeIndicator(container, style, Word(p, "icon", Word(p, "sprite", "icon_star")), name, color);
    AddGlow(o, color, Number(p, "glowSize", 2.2f));
    o.SetActive(false);  // pooled until a bar places it
    manager._PowerUps.push_back(powerUp);
    made.powerUps.push_back(powerUp);
    made.indicators.push_back(powerUp->_UI.get());
  }
}

}  // namespace

std::string ShaftContentFolder() {
  // An installed game reads the content installed beside it; a build tree reads its sources.
#ifdef FLAREWISP_CONTENT_DIR
  const std::string built = FLAREWISP_CONTENT_DIR;
#else
  const std::string built = "content";
#endif
  return InstallLayout::FindFolder("FLAREWISP_CONTENT_DIR", "content", "interface.json", built);
}

ShaftScene BuildShaftScene(GameObject& cameraObject, int lightLayer, GameObject& indicatorContainer,
                           const std::string& contentFolder) {
  Scene& scene = cameraObject.scene();
  ShaftScene made;
  made.manager = cameraObject.GetComponent<ObstacleManager>();
  if (!made.manager) made.manager = &cameraObject.AddComponent<ObstacleManager>();
  made.frame = cameraObject.GetComponent<ScreenColliders>();
  if (!made.frame) made.frame = &cameraObject.AddComponent<ScreenColliders>();

  // The light meets the frame's walls and triggers, the obstacles and the pickups; static
  // colliders never meet each other anyway.
  for (int layer : {ScreenColliders::DeathColliderLayer, ShaftLayers::Obstacles, ShaftLayers::Pickups})
    Physics2D::SetLayerCollision(layer, lightLayer, true);

  const std::string folder = contentFolder + "/";
  if (json obstacles = ReadContent(folder + "obstacles.json"); !obstacles.is_null())
    BuildObstacles(scene, *made.manager, made, obstacles);
  if (json powerUps = ReadContent(folder + "powerups.json"); !powerUps.is_null())
    BuildPowerUps(scene, *made.manager, indicatorContainer, made, powerUps);
  return made;
}

GameObject& CreatePowerUpIndicatorContainer(GameObject& canvas) {
  GameObject& row = Ui::CreateElement("Power-Up Indicators", &canvas);
  auto& rect = *row.GetComponent<RectTransform>();
  // A strip across the top, below the score line, in reference units.
  rect.anchorMin = {0, 1};
  rect.anchorMax = {1, 1};
  rect.pivot = {0.5f, 1};
  rect.anchoredPosition = {0, -260};
  rect.sizeDelta = {-80, 150};
  row.AddComponent<PowerUpIndicatorRow>();
  return row;
}
