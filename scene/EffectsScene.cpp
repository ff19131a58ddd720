#include "scene/EffectsScene.h"

#include "effects/EdgeGlow.h"
#include "effects/LightHalo.h"
#include "effects/ObstacleHints.h"
#include "effects/ShaftBackdrop.h"
#include "effects/ShaftEffects.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "scene/ContentJson.h"
#include "scene/FieldJson.h"
#include "ui/HudClearance.h"

using nlohmann::json;

namespace {

/// game.json's sections of the effects.
struct EffectsSections {
  FieldJson::Section effects, backdrop, hints, edgeGlow, hud;
  static constexpr auto Fields() {
    using S = EffectsSections;
    return FieldTable<S>(FieldOf("effects", &S::effects), FieldOf("backdrop", &S::backdrop),
                         FieldOf("hints", &S::hints), FieldOf("edgeGlow", &S::edgeGlow), FieldOf("hud", &S::hud));
  }
};

/// The light's halo, core and short trail, and the sparks' pool ("effects"; the rest of the
/// section is LightHalo's and ShaftEffects' own).
struct EffectsContent {
  /// The light's object is scaled to its diameter; the glow is a few diameters across.
  float glowScale = 2.6f;
  float ringThickness = 0.07f;
  float coreScale = 0.45f;
  float shortTrailTime = 0.14f;
  float shortTrailWidth = 0.24f;
  int sparks = 160;
  static constexpr auto Fields() {
    using E = EffectsContent;
    return FieldTable<E>(FieldOf("glowScale", &E::glowScale), FieldOf("ringThickness", &E::ringThickness),
                         FieldOf("coreScale", &E::coreScale), FieldOf("shortTrailTime", &E::shortTrailTime),
                         FieldOf("shortTrailWidth", &E::shortTrailWidth), FieldOf("sparks", &E::sparks));
  }
};

/// The backdrop's two layers of motes, far (small, faint, slow) and near ("backdrop"; its
/// stages and scroll factors are ShaftBackdrop's own).
struct MotesContent {
  Color moteColor{0.8f, 0.85f, 1, 1};
  int farMotes = 34;
  float farMoteSize = 0.06f;
  float farMoteAlpha = 0.16f;
  int nearMotes = 18;
  float nearMoteSize = 0.11f;
  float nearMoteAlpha = 0.22f;
  static constexpr auto Fields() {
    using M = MotesContent;
    return FieldTable<M>(FieldOf("moteColor", &M::moteColor), FieldOf("farMotes", &M::farMotes),
                         FieldOf("farMoteSize", &M::farMoteSize), FieldOf("farMoteAlpha", &M::farMoteAlpha),
                         FieldOf("nearMotes", &M::nearMotes), FieldOf("nearMoteSize", &M::nearMoteSize),
                         FieldOf("nearMoteAlpha", &M::nearMoteAlpha));
  }
};

/// How many hint marks the hints' pool holds ("hints").
struct HintsContent {
  int marks = 8;
  static constexpr auto Fields() { return FieldTable<HintsContent>(FieldOf("marks", &HintsContent::marks)); }
};

void BuildHalo(Player& player, const json& config, const EffectsContent& content) {
  GameObject& light = player.gameObject();
  GameObject& o = light.scene().CreateObject("Light Halo", &light);
  o.transform().SetLocalScale({content.glowScale, content.glowScale, 1});
  auto& glow = o.AddComponent<SpriteRenderer>();
  glow.sprite = ContentLibrary::Sprite("glow_disc");
  glow.sortingLayer = SortingLayer::Player;
  glow.sortingOrder = -2;
  auto& ring = o.AddComponent<RingRenderer>();
  ring.thickness = content.ringThickness;
  ring.sortingLayer = SortingLayer::Player;
  ring.sortingOrder = 2;
  auto& halo = o.AddComponent<LightHalo>();
  halo._Ring = &ring;
  halo._Glow = &glow;

  GameObject& c = light.scene().CreateObject("Light Core", &light);
  const float core = content.coreScale;
  c.transform().SetLocalScale({core, core, 1});
  auto& coreSprite = c.AddComponent<SpriteRenderer>();
  coreSprite.sprite = ContentLibrary::Sprite("dot");
  coreSprite.sortingLayer = SortingLayer::Player;
  coreSprite.sortingOrder = 1;
  halo._Core = &coreSprite;
  FieldJson::Load(config, halo, nullptr, "effects");

  GameObject& t = light.scene().CreateObject("Short Trail", &light);
  auto& trail = t.AddComponent<TrailRenderer>();
  trail.time = content.shortTrailTime;
  trail.startWidth = content.shortTrailWidth;
  trail.endWidth = 0;
  trail.sortingLayer = SortingLayer::Player;
  trail.sortingOrder = -1;
  halo._ShortTrail = &trail;
}

ShaftBackdrop& BuildBackdrop(GameObject& cameraObject, const json& config) {
  GameObject& o = cameraObject.scene().CreateObject("Backdrop", &cameraObject);
  o.transform().SetLocalPosition({0, 0, 10});
  auto& gradient = o.AddComponent<GradientRenderer>();
  gradient.sortingLayer = SortingLayer::Background;
  gradient.sortingOrder = -100;
  auto& backdrop = o.AddComponent<ShaftBackdrop>();
  backdrop._Gradient = &gradient;

  // Two layers of motes, far (small, faint, slow) and near.
  const auto motes = FieldJson::Read<MotesContent>(config, nullptr, "backdrop");
  const Color moteColor = motes.moteColor;
  struct Layer {
    const char* name;
    int count;
    float size, alpha;
    Ref<ParticleRenderer>* slot;
  };
  const Layer layers[] = {
      {"Far Motes", motes.farMotes, motes.farMoteSize, motes.farMoteAlpha, &backdrop._FarMotes},
      {"Near Motes", motes.nearMotes, motes.nearMoteSize, motes.nearMoteAlpha, &backdrop._NearMotes}};
  int order = -90;
  for (const Layer& l : layers) {
    GameObject& m = cameraObject.scene().CreateObject(l.name, &cameraObject);
    auto& layer = m.AddComponent<ParticleRenderer>();
    layer.sprite = ContentLibrary::Sprite("glow_disc");
    layer.simulate = false;
    layer.sortingLayer = SortingLayer::Background;
    layer.sortingOrder = order++;
    layer.Allocate(static_cast<std::size_t>(l.count));
    const float size = l.size;
    const float alpha = l.alpha;
    for (std::size_t i = 0; i < layer.capacity(); ++i) {
      Particle& p = layer.particles()[i];
      // A little variety of size and brightness, fixed per mote.
      float k = 0.7f + 0.6f * static_cast<float>((i * 5) % 7) / 6.0f;
      p.startSize = p.endSize = size * k;
      p.color = {moteColor.r, moteColor.g, moteColor.b, alpha * (1.4f - 0.4f * k)};
      p.life = 1;
    }
    *l.slot = &layer;
  }
  FieldJson::Load(config, backdrop, nullptr, "backdrop");
  return backdrop;
}

void BuildHints(GameObject& cameraObject, const json& config) {
  Scene& scene = cameraObject.scene();
  GameObject& o = scene.CreateObject("Obstacle Hints", &cameraObject);
  auto& hints = o.AddComponent<ObstacleHints>();
  FieldJson::Load(config, hints, nullptr, "hints");
  const int marks = FieldJson::Read<HintsContent>(config, nullptr, "hints").marks;
  for (int i = 0; i < marks; ++i) {
    GameObject& m = scene.CreateObject("Hint", &o);
    auto& sprite = m.AddComponent<SpriteRenderer>();
    sprite.sprite = hints._BarSprite;  // loaded with the table above
    sprite.sortingLayer = SortingLayer::Player;
    sprite.sortingOrder = 7;
    m.SetActive(false);
    hints._Marks.emplace_back(&sprite);
  }
}

void BuildEdgeGlow(GameObject& cameraObject, const json& config) {
  Scene& scene = cameraObject.scene();
  GameObject& o = scene.CreateObject("Edge Glow", &cameraObject);
  auto& glow = o.AddComponent<EdgeGlow>();
  FieldJson::Load(config, glow, nullptr, "edgeGlow");
  for (const char* name : {"Bottom Glow", "Top Glow"}) {
    GameObject& g = scene.CreateObject(name, &o);
    auto& gradient = g.AddComponent<GradientRenderer>();
    gradient.sortingLayer = SortingLayer::Player;
    gradient.sortingOrder = 6;
    gradient.SetEnabled(false);
    (name[0] == 'B' ? glow._Bottom : glow._Top) = &gradient;
  }
}

/// The HUD's band at the top fades, element by element, where the light passes beneath it.
void BuildHudClearance(GameObject& hud, const json& config) {
  auto& clearance = hud.AddComponent<HudClearance>();
  FieldJson::Load(config, clearance, nullptr, "hud");
  for (const char* name : {"Score Label", "Score", "Coin Icon", "Coins", "Power-Up Indicators"}) {
    GameObject* element = hud.FindChild(name);
    if (!element) continue;
    auto* group = element->GetComponent<CanvasGroup>();
    if (!group) {
      group = &element->AddComponent<CanvasGroup>();
      group->blocksRaycasts = false;
    }
    clearance._Rects.emplace_back(element->GetComponent<RectTransform>());
    clearance._Groups.emplace_back(group);
  }
}

::Text& Label(GameObject& parent, const char* name, const char* text, float size) {
  GameObject& o = Ui::CreateElement(name, &parent);
  auto& t = o.AddComponent<::Text>();
  t.SetText(text);
  t.SetFontSize(size);
  t.SetBold(true);
  t.SetAlignment(TextAnchor::MiddleCenter);
  return t;
}

}  // namespace

EffectsScene BuildEffectsScene(GameObject& cameraObject, Player& player, GameObject* canvas, GameObject* hud,
                               const json& game) {
  const auto sections = FieldJson::Read<EffectsSections>(game, nullptr, "game");
  const json& config = *sections.effects;
  const auto content = FieldJson::Read<EffectsContent>(config, nullptr, "effects");
  EffectsScene made;
  BuildHalo(player, config, content);
  made.backdrop = &BuildBackdrop(cameraObject, *sections.backdrop);
  BuildHints(cameraObject, *sections.hints);
  BuildEdgeGlow(cameraObject, *sections.edgeGlow);

  Scene& scene = cameraObject.scene();
  GameObject& o = scene.CreateObject("Shaft Effects");
  auto& effects = o.AddComponent<ShaftEffects>();
  made.effects = &effects;

  auto& sparks = o.AddComponent<ParticleRenderer>();
  sparks.sprite = ContentLibrary::Sprite("glow_disc");
  sparks.gravity = {0, -3};
  sparks.sortingLayer = SortingLayer::Player;
  sparks.sortingOrder = 5;
  sparks.Allocate(static_cast<std::size_t>(content.sparks));
  effects._Sparks = &sparks;

  GameObject& popObject = scene.CreateObject("Coin Pops", &o);
  auto& pops = popObject.AddComponent<ParticleRenderer>();
  pops.sprite = ContentLibrary::Sprite("icon_coin");
  pops.sortingOrder = 4;
  pops.Allocate(8);
  effects._Pops = &pops;
  FieldJson::Load(config, effects, nullptr, "effects");

  GameObject& shock = scene.CreateObject("Shock Ring", &o);
  auto& ring = shock.AddComponent<RingRenderer>();
  ring.sortingLayer = SortingLayer::Player;
  ring.sortingOrder = 3;
  effects._ShockRing = &ring;

  GameObject& flash = scene.CreateObject("Edge Flash", &o);
  auto& edge = flash.AddComponent<GradientRenderer>();
  edge.sortingLayer = SortingLayer::Player;
  edge.sortingOrder = 6;
  effects._EdgeFlash = &edge;

  GameObject& line = scene.CreateObject("Best Line", &o);
  auto& lineSprite = line.AddComponent<SpriteRenderer>();
  lineSprite.sprite = ContentLibrary::Sprite("square");
  lineSprite.sortingLayer = SortingLayer::Background;
  lineSprite.sortingOrder = -10;
  lineSprite.SetEnabled(false);
  effects._BestLine = &lineSprite;

  if (canvas) {
    ::Text& best = Label(*canvas, "Best Label", "BEST", 40);
    auto& rect = *best.gameObject().GetComponent<RectTransform>();
    rect.pivot = {1, 0};
    rect.anchoredPosition = {-24, 6};
    rect.sizeDelta = {200, 56};
    best.SetColor({1, 0.86f, 0.4f, 0.9f});
    best.gameObject().SetActive(false);
    effects._BestLabel = &best;

    ::Text& banner = Label(*canvas, "Stage Banner", "STAGE 2", 110);
    auto& brect = *banner.gameObject().GetComponent<RectTransform>();
    brect.anchorMin = brect.anchorMax = {0.5f, 0.66f};
    brect.sizeDelta = {1000, 160};
    effects._StageBanner = &banner;
  }
  if (hud) {
    BuildHudClearance(*hud, *sections.hud);
    if (GameObject* coins = hud->FindChild("Coins")) effects._CoinCounter = &coins->transform();
    if (GameObject* icon = hud->FindChild("Coin Icon")) effects._CoinIcon = &icon->transform();
  }
  return made;
}
