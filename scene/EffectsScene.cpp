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
using namespace ContentJson;

namespace {

void BuildHalo(Player& player, const json& config) {
  GameObject& light = player.gameObject();
  GameObject& o = light.scene().CreateObject("Light Halo", &light);
  // The light's object is scaled to its diameter; the glow is a few diameters across.
  o.transform().SetLocalScale({Number(config, "glowScale", 2.6f), Number(config, "glowScale", 2.6f), 1});
  auto& glow = o.AddComponent<SpriteRenderer>();
  glow.sprite = ContentLibrary::Sprite("glow_disc");
  glow.sortingLayer = SortingLayer::Player;
  glow.sortingOrder = -2;
  auto& ring = o.AddComponent<RingRenderer>();
  ring.thickness = Number(config, "ringThickness", 0.07f);
  ring.sortingLayer = SortingLayer::Player;
  ring.sortingOrder = 2;
  auto& halo = o.AddComponent<LightHalo>();
  halo._Ring = &ring;
  halo._Glow = &glow;

  GameObject& c = light.scene().CreateObject("Light Core", &light);
  const float core = Number(config, "coreScale", 0.45f);
  c.transform().SetLocalScale({core, core, 1});
  auto& coreSprite = c.AddComponent<SpriteRenderer>();
  coreSprite.sprite = ContentLibrary::Sprite("dot");
  coreSprite.sortingLayer = SortingLayer::Player;
  coreSprite.sortingOrder = 1;
  halo._Core = &coreSprite;
  FieldJson::Load(config, halo);

  GameObject& t = light.scene().CreateObject("Short Trail", &light);
  auto& trail = t.AddComponent<TrailRenderer>();
  trail.time = Number(config, "shortTrailTime", 0.14f);
  trail.startWidth = Number(config, "shortTrailWidth", 0.24f);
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
  if (auto it = config.find("stages"); it != config.end() && it->is_array())
    for (const json& s : *it)
      backdrop._Stages.push_back(
          {ColorOf(s, "top", {0.1f, 0.1f, 0.2f, 1}), ColorOf(s, "bottom", {0.05f, 0.05f, 0.1f, 1})});

  // Two layers of motes, far (small, faint, slow) and near.
  const Color moteColor = ColorOf(config, "moteColor", {0.8f, 0.85f, 1, 1});
  struct Layer {
    const char* name;
    const char* count;
    const char* size;
    const char* alpha;
    int defaultCount;
    float defaultSize, defaultAlpha;
    Ref<ParticleRenderer>* slot;
  };
  const Layer layers[] = {
      {"Far Motes", "farMotes", "farMoteSize", "farMoteAlpha", 34, 0.06f, 0.16f, &backdrop._FarMotes},
      {"Near Motes", "nearMotes", "nearMoteSize", "nearMoteAlpha", 18, 0.11f, 0.22f, &backdrop._NearMotes}};
  int order = -90;
  for (const Layer& l : layers) {
    GameObject& m = cameraObject.scene().CreateObject(l.name, &cameraObject);
    auto& motes = m.AddComponent<ParticleRenderer>();
    motes.sprite = ContentLibrary::Sprite("glow_disc");
    motes.simulate = false;
    motes.sortingLayer = SortingLayer::Background;
    motes.sortingOrder = order++;
    motes.Allocate(static_cast<std::size_t>(Integer(config, l.count, l.defaultCount)));
    const float size = Number(config, l.size, l.defaultSize);
    const float alpha = Number(config, l.alpha, l.defaultAlpha);
    for (std::size_t i = 0; i < motes.capacity(); ++i) {
      Particle& p = motes.particles()[i];
      // A little variety of size and brightness, fixed per mote.
      float k = 0.7f + 0.6f * static_cast<float>((i * 5) % 7) / 6.0f;
      p.startSize = p.endSize = size * k;
      p.color = {moteColor.r, moteColor.g, moteColor.b, alpha * (1.4f - 0.4f * k)};
      p.life = 1;
    }
    *l.slot = &motes;
  }
  FieldJson::Load(config, backdrop);
  return backdrop;
}

void BuildHints(GameObject& cameraObject, const json& config) {
  Scene& scene = cameraObject.scene();
  GameObject& o = scene.CreateObject("Obstacle Hints", &cameraObject);
  auto& hints = o.AddComponent<ObstacleHints>();
  FieldJson::Load(config, hints);
  const int marks = Integer(config, "marks", 8);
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
  FieldJson::Load(config, glow);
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
  FieldJson::Load(config, clearance);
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
  const json& config = Section(game, "effects");
  EffectsScene made;
  BuildHalo(player, config);
  made.backdrop = &BuildBackdrop(cameraObject, Section(game, "backdrop"));
  BuildHints(cameraObject, Section(game, "hints"));
  BuildEdgeGlow(cameraObject, Section(game, "edgeGlow"));

  Scene& scene = cameraObject.scene();
  GameObject& o = scene.CreateObject("Shaft Effects");
  auto& effects = o.AddComponent<ShaftEffects>();
  made.effects = &effects;

  auto& sparks = o.AddComponent<ParticleRenderer>();
  sparks.sprite = ContentLibrary::Sprite("glow_disc");
  sparks.gravity = {0, -3};
  sparks.sortingLayer = SortingLayer::Player;
  sparks.sortingOrder = 5;
  sparks.Allocate(static_cast<std::size_t>(Integer(config, "sparks", 160)));
  effects._Sparks = &sparks;

  GameObject& popObject = scene.CreateObject("Coin Pops", &o);
  auto& pops = popObject.AddComponent<ParticleRenderer>();
  pops.sprite = ContentLibrary::Sprite("icon_coin");
  pops.sortingOrder = 4;
  pops.Allocate(8);
  effects._Pops = &pops;
  FieldJson::Load(config, effects);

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
    BuildHudClearance(*hud, Section(game, "hud"));
    if (GameObject* coins = hud->FindChild("Coins")) effects._CoinCounter = &coins->transform();
    if (GameObject* icon = hud->FindChild("Coin Icon")) effects._CoinIcon = &icon->transform();
  }
  return made;
}
