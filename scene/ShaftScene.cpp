#include "scene/ShaftScene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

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

/// An obstacle kind's own keys; the rest of its section goes to the components of its template.
struct ObstacleKind {
  std::string kind;
  /// The template object's name; the kind's own ("Bar", "Wall", "Bouncy") when not given.
  std::string name;
  /// First score stage at which the kind is placed.
  int scoreStage = 1;
  /// A bouncy body's rim, drawn one sorting order above the body.
  Color rimColor = Color::White();
  static constexpr auto Fields() {
    using K = ObstacleKind;
    return FieldTable<K>(FieldOf("kind", &K::kind), FieldOf("name", &K::name), FieldOf("scoreStage", &K::scoreStage),
                         FieldOf("rimColor", &K::rimColor));
  }
};

/// The coin's own keys; its section's others go to its drawing, collider and Collectable.
struct CoinContent {
  std::string name = "Coin";
  float diameter = 0.5f;
  static constexpr auto Fields() {
    return FieldTable<CoinContent>(FieldOf("name", &CoinContent::name), FieldOf("diameter", &CoinContent::diameter));
  }
};

/// obstacles.json besides the manager's own fields.
struct ObstaclesFile {
  FieldJson::Entry<CoinContent> coin;
  std::vector<FieldJson::Entry<ObstacleKind>> definitions;
  static constexpr auto Fields() {
    using F = ObstaclesFile;
    return FieldTable<F>(FieldOf("coin", &F::coin), FieldOf("definitions", &F::definitions));
  }
};

/// The power-up indicators' look ("indicator"; its row's spacing is the row's own field).
struct IndicatorStyle {
  float size = 130;
  float iconSize = 80;
  std::string ring = "ring";
  /// Only its alpha is used: the ring takes the power-up's colour.
  Color ringColor = Color::White();
  static constexpr auto Fields() {
    using S = IndicatorStyle;
    return FieldTable<S>(FieldOf("size", &S::size), FieldOf("iconSize", &S::iconSize), FieldOf("ring", &S::ring),
                         FieldOf("ringColor", &S::ringColor));
  }
};

/// A power-up's own keys; the rest of its section goes to its drawing, collider and power-up.
struct PowerUpContent {
  std::string kind;
  /// Its kind when not given.
  std::string name;
  float diameter = 0.7f;
  Color color = Color::White();
  /// The indicator's and the spawn menu's picture: the pickup's own picture when not given.
  std::string icon = "icon_star";
  float glowSize = 2.2f;
  static constexpr auto Fields() {
    using P = PowerUpContent;
    return FieldTable<P>(FieldOf("kind", &P::kind), FieldOf("name", &P::name).Or("kind"),
                         FieldOf("diameter", &P::diameter), FieldOf("color", &P::color),
                         FieldOf("icon", &P::icon).Or("sprite"), FieldOf("glowSize", &P::glowSize));
  }
};

struct PowerUpsFile {
  FieldJson::Entry<IndicatorStyle> indicator;
  std::vector<FieldJson::Entry<PowerUpContent>> powerUps;
  static constexpr auto Fields() {
    using F = PowerUpsFile;
    return FieldTable<F>(FieldOf("indicator", &F::indicator), FieldOf("powerUps", &F::powerUps));
  }
};

// A drawn, solid (or trigger) piece: sprite of the content's look, collider on `layer`.
template <typename ColliderT>
ColliderT& Dress(GameObject& o, const json& look, const char* defaultSprite, int layer) {
  auto& sprite = o.AddComponent<SpriteRenderer>();
  FieldJson::Load(look, sprite, nullptr, o.name());
  if (!sprite.sprite) sprite.sprite = ContentLibrary::Sprite(defaultSprite);  // each kind's own
  o.SetLayer(layer);
  auto& collider = o.AddComponent<ColliderT>();
  FieldJson::Load(look, collider, nullptr, o.name());
  return collider;
}

/// The template object's name: the content's, or the kind's own.
std::string NameOf(const ObstacleKind& k, const char* own) { return k.name.empty() ? own : k.name; }

BaseObstacle* MakeBar(Scene& scene, const ObstacleKind& k, const json& d) {
  GameObject& o = scene.CreateObject(NameOf(k, "Bar"));
  Dress<BoxCollider2D>(o, d, "rounded_bar", ShaftLayers::Obstacles);
  auto& bar = o.AddComponent<RectangleObstacle>();
  FieldJson::Load(d, bar, nullptr, o.name());
  return &bar;
}

BaseObstacle* MakeWall(Scene& scene, const ObstacleKind& k, const json& d) {
  GameObject& o = scene.CreateObject(NameOf(k, "Wall"));
  auto& wall = o.AddComponent<HoleObstacle>();
  for (const char* side : {"Left", "Right"}) {
    GameObject& piece = scene.CreateObject(side, &o);
    Dress<BoxCollider2D>(piece, d, "rounded_bar", ShaftLayers::Obstacles);
    auto& part = piece.AddComponent<ObstaclePart>();
    (side[0] == 'L' ? wall.Left : wall.Right) = &part;
  }
  FieldJson::Load(d, wall, nullptr, o.name());
  return &wall;
}

BaseObstacle* MakeBouncy(Scene& scene, const ObstacleKind& k, const json& d) {
  GameObject& o = scene.CreateObject(NameOf(k, "Bouncy"));
  Dress<CircleCollider2D>(o, d, "dot", ShaftLayers::Obstacles);
  auto& body = o.AddComponent<BouncyObstacle>();
  FieldJson::Load(d, body, nullptr, o.name());
  // A bright rim that gives where the light strikes: it bounces, it does not kill.
  GameObject& rim = scene.CreateObject("Rim", &o);
  auto& rimSprite = rim.AddComponent<SpriteRenderer>();
  rimSprite.sprite = ContentLibrary::Sprite("ring");
  rimSprite.color = k.rimColor;
  rimSprite.sortingOrder = o.GetComponent<SpriteRenderer>()->sortingOrder + 1;
  auto& springy = o.AddComponent<SpringyRim>();
  FieldJson::Load(d, springy, nullptr, o.name());
  springy._Rim = &rimSprite;
  return &body;
}

void BuildObstacles(Scene& scene, ObstacleManager& manager, ShaftScene& made, const json& doc) {
  FieldJson::Load(doc, manager, nullptr, "obstacles");
  const auto file = FieldJson::Read<ObstaclesFile>(doc, nullptr, "obstacles");

  GameObject& coin = scene.CreateObject(file.coin.fields.name);
  Dress<CircleCollider2D>(coin, *file.coin.section, "icon_coin", ShaftLayers::Pickups).SetTrigger(true);
  const float diameter = file.coin.fields.diameter;
  coin.transform().SetLocalScale({diameter, diameter, 1});
  auto& collectable = coin.AddComponent<Collectable>();
  FieldJson::Load(*file.coin.section, collectable, nullptr, coin.name());
  coin.SetActive(false);  // the pool's copies start hidden, like every pooled coin
  manager.Collectable = &collectable;
  made.coinTemplate = &collectable;

  for (const auto& [kind, section] : file.definitions) {
    const json& d = *section;
    BaseObstacle* obstacle = kind.kind == "bar"      ? MakeBar(scene, kind, d)
                             : kind.kind == "wall"   ? MakeWall(scene, kind, d)
                             : kind.kind == "bouncy" ? MakeBouncy(scene, kind, d)
                                                     : nullptr;
    if (!obstacle) {
      AppServices::Log("Shaft content: unknown obstacle kind \"" + kind.kind + "\"");
      continue;
    }
    // Templates never play themselves; the pool's copies are placed instead.
    obstacle->gameObject().SetActive(false);
    manager.ObstacleDefinitions.emplace_back(obstacle, kind.scoreStage);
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

PowerUpUI& MakeIndicator(GameObject& container, const IndicatorStyle& style, const std::string& icon,
                         const std::string& name, Color color) {
  const float size = style.size;
  const float iconSize = style.iconSize;
  GameObject& o = Ui::CreateElement(name + " Indicator", &container);
  auto& rect = *o.GetComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = {0, 0.5f};
  rect.sizeDelta = {size, size};
  auto& ring = o.AddComponent<Image>();
  ring.sprite = ContentLibrary::Sprite(style.ring);
  // The ring in the power-up's own colour (its alpha from the style).
  ring.SetColor({color.r, color.g, color.b, style.ringColor.a});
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
  const auto file = FieldJson::Read<PowerUpsFile>(doc, nullptr, "powerups");
  // The indicators line up in pick-up order.
  auto* row = container.GetComponent<PowerUpIndicatorRow>();
  if (!row) row = &container.AddComponent<PowerUpIndicatorRow>();
  FieldJson::Load(*file.indicator.section, *row, nullptr, "indicator");
  for (const auto& [content, section] : file.powerUps) {
    const json& p = *section;
    const std::string& kind = content.kind;
    const std::string& name = content.name;
    GameObject& o = scene.CreateObject(name);
    const float diameter = content.diameter;
    o.transform().SetLocalScale({diameter, diameter, 1});  // the pulse's base size
    Dress<CircleCollider2D>(o, p, "glow_disc", ShaftLayers::Pickups).SetTrigger(true);
    BasePowerUp* powerUp = nullptr;
    if (kind == "gravity") {
      auto& gravity = o.AddComponent<GravityModPowerUp>();
      FieldJson::Load(p, gravity, nullptr, name);
      powerUp = &gravity;
    } else if (kind == "score") {
      auto& score = o.AddComponent<ScoreModPowerUp>();
      FieldJson::Load(p, score, nullptr, name);
      powerUp = &score;
    } else if (kind == "stamina") {
      powerUp = &o.AddComponent<StaminaModPowerUp>();
      FieldJson::Load(p, *powerUp, nullptr, name);
    } else {
      AppServices::Log("Shaft content: unknown power-up kind \"" + kind + "\"");
      continue;
    }
    const Color color = content.color;
    powerUp->_UI = &MakeIndicator(container, file.indicator.fields, content.icon, name, color);
    AddGlow(o, color, content.glowSize);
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
  // Without its file the shaft has no obstacles (or power-ups) at all, rather than defaults'.
  if (auto obstacles = ContentJson::ReadFileIfThere(folder + "obstacles.json"))
    BuildObstacles(scene, *made.manager, made, *obstacles);
  if (auto powerUps = ContentJson::ReadFileIfThere(folder + "powerups.json"))
    BuildPowerUps(scene, *made.manager, indicatorContainer, made, *powerUps);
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
